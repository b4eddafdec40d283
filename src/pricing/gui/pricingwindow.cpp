/*
 * Edits an account's pricing rules in one window: a table of exchange rates, a table of cost-range
 * rules for whichever rule set the set box names, and a trial that prices a typed cost through a
 * normalized copy of what is shown. The rule table holds one set at a time; showSet writes the
 * table back into defaultRules_ or categories_ before filling it with another set, and rules()
 * lays the table over those copies without storing it. The filling_ flag marks changes the code
 * makes itself, so that the tables' change handlers ignore them. save checks, normalizes and
 * stores the rules, then refills the window from what it stored.
 */
#include "pricing/gui/pricingwindow.h"

#include "common/interaction.h"
#include "startup/session.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace velmora {

using namespace Qt::StringLiterals;

namespace {

// Column indexes of the rate table, in the order of its header labels.
enum RateColumn { RateCurrency, RateValue, RateDate };
// Column indexes of the rule table; RuleColumns comes last, so it equals the number of columns the
// table is built with.
enum RuleColumn { RuleFrom, RuleTo, RuleMultiplier, RuleAddition, RuleEnding, RuleMinimum, RuleShipping, RuleFees,
                  RuleMinProfit, RuleColumns };

// Twelve significant digits, so that typed values such as 0.0067 come back as typed and float
// noise such as 0.30000000000000004 shows as 0.3.
QString number(double value) {
    return QString::number(value, 'g', 12);
}

// A missing cell, or an empty one, also yields -1.
double cellNumber(const QTableWidget* table, int row, int column) {
    const QTableWidgetItem* item = table->item(row, column);
    bool ok = false;
    const double value = item ? item->text().trimmed().toDouble(&ok) : 0;
    // A cell that is no number fails the check of the rules on saving.
    return ok ? value : -1;
}

// The multiplier cell takes a multiplier ("1.3") or a profit percentage ("30%").
double multiplierCell(const QTableWidget* table, int row) {
    // multiplierFromText reads "30%" as 1.3 and "1.3" as 1.3; unreadable text becomes -1, which
    // the multiplier check rejects.
    const QTableWidgetItem* item = table->item(row, RuleMultiplier);
    return multiplierFromText(item ? item->text() : QString()).value_or(-1);
}

// The entries of each rule's editable ending box, shown by their captions.
const QList<PriceEnding> endingChoices = {PriceEnding::None,  PriceEnding::Cents99, PriceEnding::Cents49,
                                          PriceEnding::Whole, PriceEnding{95},      PriceEnding{90}};

// Used for the date and cost-to cells, which the code fills and the person does not type into.
QTableWidgetItem* readOnly(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// The object name lets the button be found by name, as the window's other widgets can be.
QPushButton* button(const QString& caption, const QString& name) {
    auto* pushButton = new QPushButton(caption);
    pushButton->setObjectName(name);
    return pushButton;
}

} // namespace

// Builds and connects the widgets only; the tables stay empty until load fills them.
PricingWindow::PricingWindow(Session& session, QWidget* parent)
    : QWidget(parent, Qt::Window), session_(session), onCollect_(new QCheckBox(u"采集时按定价规则定价"_s)),
      rates_(new QTableWidget(0, 3)), rules_(new QTableWidget(0, RuleColumns)), trialCost_(new QLineEdit(u"23.5"_s)),
      trialCurrency_(new QComboBox), trialResult_(new QLabel), trialSteps_(new QLabel), trialFreight_(new QLineEdit),
      trialCategory_(new QLineEdit), ruleSets_(new QComboBox), categoryPrefix_(new QLineEdit) {
    setObjectName(u"pricing"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(u"定价规则"_s);
    resize(1100, 900);
    onCollect_->setObjectName(u"onCollect"_s);
    rates_->setObjectName(u"rates"_s);
    rules_->setObjectName(u"rules"_s);
    trialCost_->setObjectName(u"trialCost"_s);
    trialCurrency_->setObjectName(u"trialCurrency"_s);
    trialResult_->setObjectName(u"trialResult"_s);
    trialSteps_->setObjectName(u"trialSteps"_s);
    trialFreight_->setObjectName(u"trialFreight"_s);
    trialCategory_->setObjectName(u"trialCategory"_s);
    ruleSets_->setObjectName(u"ruleSets"_s);
    categoryPrefix_->setObjectName(u"categoryPrefix"_s);
    trialFreight_->setPlaceholderText(u"空：按规则的运费"_s);
    trialCategory_->setPlaceholderText(u"如 Jewelry & Accessories >> Earrings"_s);
    categoryPrefix_->setPlaceholderText(u"新类目规则的类目路径开头，如 Jewelry & Accessories"_s);
    trialSteps_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Room for every step, so that the window keeps its layout while trying.
    trialSteps_->setMinimumHeight(trialSteps_->fontMetrics().lineSpacing() * 14);

    // Rates are dollars per one unit of the currency; the date column is read-only and set by the
    // code.
    rates_->setHorizontalHeaderLabels({u"货币"_s, u"汇率（1单位 = 美元）"_s, u"设定日期"_s});
    rules_->setHorizontalHeaderLabels({u"成本从（美元）"_s, u"成本到"_s, u"倍数或利润率%"_s, u"加价（美元）"_s, u"尾数"_s,
                                       u"最低价（美元）"_s, u"运费（美元）"_s, u"手续费%"_s, u"最低利润（美元）"_s});
    for (QTableWidget* table : {rates_, rules_}) {
        table->verticalHeader()->hide();
        table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
    }

    auto* rateBox = new QGroupBox(u"汇率"_s);
    auto* rateLayout = new QVBoxLayout(rateBox);
    rateLayout->addWidget(rates_);
    auto* rateButtons = new QHBoxLayout;
    QPushButton* addRateButton = button(u"添加货币"_s, u"addRate"_s);
    QPushButton* removeRateButton = button(u"删除货币"_s, u"removeRate"_s);
    rateButtons->addWidget(addRateButton);
    rateButtons->addWidget(removeRateButton);
    rateButtons->addStretch(1);
    rateLayout->addLayout(rateButtons);

    auto* ruleBox = new QGroupBox(u"按成本区间定价"_s);
    auto* ruleLayout = new QVBoxLayout(ruleBox);
    auto* sets = new QHBoxLayout;
    sets->addWidget(new QLabel(u"规则适用于"_s));
    sets->addWidget(ruleSets_, 1);
    sets->addWidget(categoryPrefix_, 1);
    QPushButton* addSetButton = button(u"添加类目规则"_s, u"addCategory"_s);
    QPushButton* removeSetButton = button(u"删除类目规则"_s, u"removeCategory"_s);
    sets->addWidget(addSetButton);
    sets->addWidget(removeSetButton);
    ruleLayout->addLayout(sets);
    // The first sentences describe the sums that ruleSteps makes and the prefix matching of
    // rulesFor.
    auto* formula = new QLabel(u"成本 = 采集价格 × 汇率 + 运费（采集到的运费，否则规则的运费）；"
                               u"价格 = (成本 × 倍数 + 加价) ÷ (1 − 手续费%)，不低于 (成本 + 最低利润) ÷ (1 − 手续费%) 和最低价，"
                               u"再按尾数调整（.99、.95 等：不低于该价的最近尾数；取整：向上取整）。"
                               u"类目规则按类目路径开头匹配，最长者优先于默认规则。"
                               u"数量多的区间不会比数量少的区间贵：采集价更高时按前一区间的采集价，算出的价格更高时按前一区间的价格。"_s);
    formula->setWordWrap(true);
    ruleLayout->addWidget(formula);
    ruleLayout->addWidget(rules_);
    auto* ruleButtons = new QHBoxLayout;
    QPushButton* addRuleButton = button(u"添加规则"_s, u"addRule"_s);
    QPushButton* removeRuleButton = button(u"删除规则"_s, u"removeRule"_s);
    ruleButtons->addWidget(addRuleButton);
    ruleButtons->addWidget(removeRuleButton);
    ruleButtons->addStretch(1);
    ruleLayout->addLayout(ruleButtons);

    // The trial's inputs on the left, its steps on the right.
    auto* trialBox = new QGroupBox(u"试算"_s);
    auto* trialLayout = new QHBoxLayout(trialBox);
    auto* inputs = new QFormLayout;
    auto* source = new QHBoxLayout;
    source->addWidget(trialCost_);
    source->addWidget(trialCurrency_);
    inputs->addRow(u"采集价格"_s, source);
    inputs->addRow(u"运费（同一货币）"_s, trialFreight_);
    inputs->addRow(u"类目路径"_s, trialCategory_);
    inputs->addRow(u"价格"_s, trialResult_);
    trialLayout->addLayout(inputs, 2);
    trialLayout->addWidget(trialSteps_, 3, Qt::AlignTop);

    auto* note = new QLabel(u"采集时保存每个产品的原价和货币；批量修改中的“按定价规则重新定价”总是从原价重新计算。"_s);
    note->setWordWrap(true);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    QPushButton* saveButton = button(u"保存"_s, u"save"_s);
    QPushButton* closeButton = button(u"关闭"_s, u"close"_s);
    bottom->addWidget(saveButton);
    bottom->addWidget(closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(onCollect_);
    layout->addWidget(rateBox, 3);
    layout->addWidget(ruleBox, 3);
    layout->addWidget(trialBox);
    layout->addWidget(note);
    layout->addLayout(bottom);

    // The new row has an empty currency and rate 1, dated today, and the editor opens on its
    // currency. rules() skips a row left without a currency, so it is neither tried nor saved.
    connect(addRateButton, &QPushButton::clicked, this, [this] {
        addRate(ExchangeRate{QString(), 1, QDate::currentDate()});
        rates_->editItem(rates_->item(rates_->rowCount() - 1, RateCurrency));
    });
    // Without a selected row nothing is removed; the trial is redone either way, since its
    // currencies come from this table.
    connect(removeRateButton, &QPushButton::clicked, this, [this] {
        if (rates_->currentRow() >= 0) rates_->removeRow(rates_->currentRow());
        updateTrial();
    });
    // A new category set starts as a copy of the rules in the table. showSet(shownSet_) first
    // stores the table into the set shown; setting the new index then runs showSet for the new
    // set, which stores the table into the old set again and shows the copy.
    connect(addSetButton, &QPushButton::clicked, this, [this] {
        const QString prefix = categoryPrefix_->text().trimmed();
        if (prefix.isEmpty()) {
            session_.interaction->message(u"请先填写类目路径开头。"_s);
            return;
        }
        showSet(shownSet_); // keeps the rules shown
        categories_.append(CategoryRules{prefix, tableRules()});
        categoryPrefix_->clear();
        ruleSets_->addItem(prefix);
        ruleSets_->setCurrentIndex(ruleSets_->count() - 1);
    });
    connect(removeSetButton, &QPushButton::clicked, this, [this] {
        // The default set (0) cannot be removed.
        if (shownSet_ == 0) return;
        const int removed = shownSet_;
        categories_.removeAt(removed - 1);
        // With -1, showSet stores the table nowhere. Left at the removed index, it would write the
        // removed set's rules into the category that moved into its place: with sets A and B and A
        // shown, B would get A's rules.
        shownSet_ = -1; // nothing of the table is kept
        // filling_ keeps removeItem and setCurrentIndex from running showSet while the index is
        // being reset; showSet(0) then shows the default rules.
        filling_ = true;
        ruleSets_->removeItem(removed);
        ruleSets_->setCurrentIndex(0);
        filling_ = false;
        showSet(0);
    });
    connect(ruleSets_, &QComboBox::currentIndexChanged, this, [this](int set) {
        // QComboBox::clear reports index -1, which names no set.
        if (!filling_ && set >= 0) showSet(set);
    });
    connect(addRuleButton, &QPushButton::clicked, this, [this] {
        // A new row starts 10 above the last row's from, or at 0 in an empty table; an unreadable
        // last from (-1) gives 9.
        const double from = rules_->rowCount() > 0 ? cellNumber(rules_, rules_->rowCount() - 1, RuleFrom) + 10 : 0;
        // Multiplier 1, no addition, no ending, no minimum; the remaining fields keep PriceRule's
        // defaults.
        addRule(PriceRule{from, 1, 0, PriceEnding::None, 0});
        updateRanges();
        updateTrial();
    });
    connect(removeRuleButton, &QPushButton::clicked, this, [this] {
        // The last row is never removed, so a set keeps at least one rule.
        if (rules_->currentRow() >= 0 && rules_->rowCount() > 1) rules_->removeRow(rules_->currentRow());
        updateRanges();
        updateTrial();
    });
    connect(rates_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // Changes made by the code itself are ignored.
        if (filling_) return;
        // A changed rate is dated today.
        if (item->column() == RateValue) {
            // filling_ keeps the date write from entering this handler again.
            filling_ = true;
            rates_->item(item->row(), RateDate)->setText(QDate::currentDate().toString(Qt::ISODate));
            filling_ = false;
        }
        updateTrial();
    });
    connect(rules_, &QTableWidget::itemChanged, this, [this] {
        // Any cell of the rule table may hold a from, so the to column and the trial are both
        // redone.
        if (filling_) return;
        updateRanges();
        updateTrial();
    });
    connect(trialCost_, &QLineEdit::textChanged, this, [this] { updateTrial(); });
    connect(trialFreight_, &QLineEdit::textChanged, this, [this] { updateTrial(); });
    connect(trialCategory_, &QLineEdit::textChanged, this, [this] { updateTrial(); });
    connect(trialCurrency_, &QComboBox::currentIndexChanged, this, [this] { updateTrial(); });
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
}

void PricingWindow::load() {
    // loadPricingRules returns the defaults when nothing usable is stored.
    fill(loadPricingRules(session_.prodConn));
}

void PricingWindow::fill(const PricingRules& rules) {
    // filling_ stays set while the widgets are filled, so neither itemChanged nor the set box's
    // index change reacts.
    filling_ = true;
    onCollect_->setChecked(rules.onCollect);
    rates_->setRowCount(0);
    for (const ExchangeRate& rate : rules.rates)
        addRate(rate);
    defaultRules_ = rules.rules;
    categories_ = rules.categories;
    ruleSets_->clear();
    ruleSets_->addItem(u"全部类目（默认规则）"_s);
    for (const CategoryRules& category : std::as_const(categories_))
        ruleSets_->addItem(category.prefix);
    ruleSets_->setCurrentIndex(0);
    // shownSet_ = -1 keeps showSet(0) from writing the old table over the default rules just
    // loaded.
    shownSet_ = -1;
    filling_ = false;
    showSet(0);
}

// Stores the table into the set shown before (0: defaultRules_, n: categories_[n - 1], -1 or out
// of range: nowhere), then fills the table with set, which must be 0 or a categories_ index plus
// one. The rows are added under filling_ so that itemChanged does not run for every cell; ranges
// and trial are redone once at the end.
void PricingWindow::showSet(int set) {
    if (shownSet_ == 0) defaultRules_ = tableRules();
    if (shownSet_ > 0 && shownSet_ <= categories_.size()) categories_[shownSet_ - 1].rules = tableRules();
    shownSet_ = set;
    filling_ = true;
    rules_->setRowCount(0);
    for (const PriceRule& rule : set > 0 ? categories_.at(set - 1).rules : defaultRules_)
        addRule(rule);
    filling_ = false;
    updateRanges();
    updateTrial();
}

void PricingWindow::addRate(const ExchangeRate& rate) {
    // The caller's filling_ is restored rather than cleared, so calls from fill keep it set.
    const bool filling = filling_;
    filling_ = true;
    const int row = rates_->rowCount();
    rates_->insertRow(row);
    rates_->setItem(row, RateCurrency, new QTableWidgetItem(rate.currency));
    rates_->setItem(row, RateValue, new QTableWidgetItem(number(rate.rate)));
    rates_->setItem(row, RateDate, readOnly(rate.date.toString(Qt::ISODate)));
    filling_ = filling;
}

void PricingWindow::addRule(const PriceRule& rule) {
    const bool filling = filling_;
    filling_ = true;
    const int row = rules_->rowCount();
    rules_->insertRow(row);
    rules_->setItem(row, RuleFrom, new QTableWidgetItem(number(rule.from)));
    // Left empty here; updateRanges writes it from the next row.
    rules_->setItem(row, RuleTo, readOnly(QString()));
    rules_->setItem(row, RuleMultiplier, new QTableWidgetItem(number(rule.multiplier)));
    rules_->setItem(row, RuleAddition, new QTableWidgetItem(number(rule.addition)));
    rules_->setItem(row, RuleMinimum, new QTableWidgetItem(number(rule.minimum)));
    rules_->setItem(row, RuleShipping, new QTableWidgetItem(number(rule.shipping)));
    rules_->setItem(row, RuleFees, new QTableWidgetItem(number(rule.fees)));
    rules_->setItem(row, RuleMinProfit, new QTableWidgetItem(number(rule.minProfit)));
    // Any cents can be typed (".89"); the list holds the usual ones.
    auto* ending = new QComboBox;
    ending->setEditable(true);
    for (PriceEnding choice : endingChoices)
        ending->addItem(endingCaption(choice));
    ending->setCurrentText(endingCaption(rule.ending));
    // Connected after the text is set, so showing a rule does not run the trial; later edits and
    // choices do. This signal is not filtered by filling_.
    connect(ending, &QComboBox::currentTextChanged, this, [this] { updateTrial(); });
    rules_->setCellWidget(row, RuleEnding, ending);
    filling_ = filling;
}

// Reads both tables without storing anything: the shown set comes from the table, every other set
// from its stored copy.
PricingRules PricingWindow::rules() const {
    PricingRules rules;
    rules.onCollect = onCollect_->isChecked();
    for (int row = 0; row < rates_->rowCount(); ++row) {
        // Currency codes are trimmed and upper-cased; rows without one are left out.
        const QString currency = rates_->item(row, RateCurrency)->text().trimmed().toUpper();
        if (currency.isEmpty()) continue;
        // An unreadable rate becomes -1, which problem() rejects.
        rules.rates.append(ExchangeRate{currency, cellNumber(rates_, row, RateValue),
                                        QDate::fromString(rates_->item(row, RateDate)->text(), Qt::ISODate)});
    }
    rules.rules = shownSet_ == 0 ? tableRules() : defaultRules_;
    rules.categories = categories_;
    // With shownSet_ at -1 every set comes from its stored copy.
    if (shownSet_ > 0 && shownSet_ <= categories_.size()) rules.categories[shownSet_ - 1].rules = tableRules();
    return rules;
}

QList<PriceRule> PricingWindow::tableRules() const {
    QList<PriceRule> rules;
    for (int row = 0; row < rules_->rowCount(); ++row) {
        // Rows are read as typed, not sorted; normalize orders them.
        const auto* ending = qobject_cast<QComboBox*>(rules_->cellWidget(row, RuleEnding));
        // An addition that is no number reads as 0. Ending text that endingFromName does not know
        // becomes cents -2, which problem() rejects, so "abc" stops the save with the ending
        // message.
        rules.append(PriceRule{cellNumber(rules_, row, RuleFrom), multiplierCell(rules_, row),
                               rules_->item(row, RuleAddition)->text().trimmed().toDouble(),
                               ending ? endingFromName(ending->currentText()).value_or(PriceEnding{-2})
                                      : PriceEnding::None,
                               cellNumber(rules_, row, RuleMinimum), cellNumber(rules_, row, RuleShipping),
                               cellNumber(rules_, row, RuleFees), cellNumber(rules_, row, RuleMinProfit)});
    }
    return rules;
}

bool PricingWindow::save() {
    PricingRules chosen = rules();
    // problem is checked on the rules as shown, before normalize sorts them and sets the first
    // from to 0.
    const QString problem = chosen.problem();
    if (!problem.isEmpty()) {
        session_.interaction->message(problem);
        return false;
    }
    chosen.normalize();
    // After a failed write the window keeps what was typed.
    if (!savePricingRules(session_.prodConn, chosen)) {
        session_.interaction->message(u"定价规则保存失败："_s + session_.prodConn.lastError());
        return false;
    }
    // Refilling shows the normalized rules, ordered by from with repeated froms dropped, and
    // switches to the default set.
    fill(chosen);
    session_.interaction->message(u"定价规则已保存。"_s);
    return true;
}

// filling_ is set while the to cells are written, so the rule table's itemChanged does not
// recurse; the caller's value is restored. Rows are taken in table order: froms 0, 10, 30 show to
// 10, 30 and 以上.
void PricingWindow::updateRanges() {
    const bool filling = filling_;
    filling_ = true;
    for (int row = 0; row < rules_->rowCount(); ++row) {
        QTableWidgetItem* to = rules_->item(row, RuleTo);
        if (!to) continue;
        to->setText(row + 1 < rules_->rowCount() ? rules_->item(row + 1, RuleFrom)->text().trimmed()
                                                 : u"以上"_s);
    }
    filling_ = filling;
}

// Prices the trial cost with the rules as shown, through a normalized copy, so that the result
// matches what saving would store.
void PricingWindow::updateTrial() {
    const PricingRules shown = rules();
    const QString chosen = trialCurrency_->currentText();
    // The currency list is rebuilt from the rate table each time; blocked signals keep clear and
    // addItem from running updateTrial again.
    trialCurrency_->blockSignals(true);
    trialCurrency_->clear();
    for (const ExchangeRate& rate : shown.rates)
        trialCurrency_->addItem(rate.currency);
    // The earlier choice is kept while it exists; with no earlier choice CNY is looked for, and
    // otherwise the first currency is taken. With no rates the box is empty, rate() finds nothing
    // and the result reads 无法计算.
    const int index = trialCurrency_->findText(chosen.isEmpty() ? u"CNY"_s : chosen);
    trialCurrency_->setCurrentIndex(index >= 0 ? index : 0);
    trialCurrency_->blockSignals(false);

    PricingRules ordered = shown;
    // Sorting the rules and setting the first from to 0, as save does, gives ruleFor the ordered
    // rules it relies on.
    ordered.normalize();
    bool ok = false;
    const double cost = trialCost_->text().trimmed().toDouble(&ok);
    bool freightOk = false;
    // Empty or unreadable freight gives nullopt, and steps then uses the rule's shipping.
    const double freight = trialFreight_->text().trimmed().toDouble(&freightOk);
    // A cost that is no number, or rules that problem() rejects, leave no steps.
    const std::optional<PriceSteps> steps =
        ok && ordered.problem().isEmpty()
            ? ordered.steps(cost, trialCurrency_->currentText(), freightOk ? std::optional(freight) : std::nullopt,
                            trialCategory_->text().trimmed())
            : std::nullopt;
    trialResult_->setText(steps ? u"→ "_s + priceText(steps->price) + u" 美元"_s : u"→ 无法计算"_s);
    trialSteps_->setText(steps ? stepLines(*steps).join(u'\n') : QString());
}

} // namespace velmora
