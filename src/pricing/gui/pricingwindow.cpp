#include "pricing/gui/pricingwindow.h"

#include "common/interaction.h"
#include "startup/session.h"

#include <QCheckBox>
#include <QComboBox>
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

enum RateColumn { RateCurrency, RateValue, RateDate };
enum RuleColumn { RuleFrom, RuleTo, RuleMultiplier, RuleAddition, RuleEnding, RuleMinimum };

QString number(double value) {
    return QString::number(value, 'g', 12);
}

double cellNumber(const QTableWidget* table, int row, int column) {
    const QTableWidgetItem* item = table->item(row, column);
    bool ok = false;
    const double value = item ? item->text().trimmed().toDouble(&ok) : 0;
    // A cell that is no number fails the check of the rules on saving.
    return ok ? value : -1;
}

QTableWidgetItem* readOnly(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

QPushButton* button(const QString& caption, const QString& name) {
    auto* pushButton = new QPushButton(caption);
    pushButton->setObjectName(name);
    return pushButton;
}

} // namespace

PricingWindow::PricingWindow(Session& session, QWidget* parent)
    : QWidget(parent, Qt::Window), session_(session), onCollect_(new QCheckBox(u"采集时按定价规则定价"_s)),
      rates_(new QTableWidget(0, 3)), rules_(new QTableWidget(0, 6)), trialCost_(new QLineEdit(u"23.5"_s)),
      trialCurrency_(new QComboBox), trialResult_(new QLabel) {
    setObjectName(u"pricing"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(u"定价规则"_s);
    resize(900, 720);
    onCollect_->setObjectName(u"onCollect"_s);
    rates_->setObjectName(u"rates"_s);
    rules_->setObjectName(u"rules"_s);
    trialCost_->setObjectName(u"trialCost"_s);
    trialCurrency_->setObjectName(u"trialCurrency"_s);
    trialResult_->setObjectName(u"trialResult"_s);

    rates_->setHorizontalHeaderLabels({u"货币"_s, u"汇率（1单位 = 美元）"_s, u"设定日期"_s});
    rules_->setHorizontalHeaderLabels(
        {u"成本从（美元）"_s, u"成本到"_s, u"倍数"_s, u"加价（美元）"_s, u"尾数"_s, u"最低价（美元）"_s});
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
    auto* formula = new QLabel(u"成本 = 采集价格 × 汇率；价格 = 成本 × 倍数 + 加价，不低于最低价，再按尾数调整"
                               u"（.99、.49：不低于该价的最近尾数；取整：向上取整）。"_s);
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

    auto* trial = new QHBoxLayout;
    trial->addWidget(new QLabel(u"试算：采集价格"_s));
    trialCost_->setMaximumWidth(120);
    trial->addWidget(trialCost_);
    trial->addWidget(trialCurrency_);
    trial->addWidget(trialResult_, 1);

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
    layout->addWidget(ruleBox, 2);
    layout->addLayout(trial);
    layout->addWidget(note);
    layout->addLayout(bottom);

    connect(addRateButton, &QPushButton::clicked, this, [this] {
        addRate(ExchangeRate{QString(), 1, QDate::currentDate()});
        rates_->editItem(rates_->item(rates_->rowCount() - 1, RateCurrency));
    });
    connect(removeRateButton, &QPushButton::clicked, this, [this] {
        if (rates_->currentRow() >= 0) rates_->removeRow(rates_->currentRow());
        updateTrial();
    });
    connect(addRuleButton, &QPushButton::clicked, this, [this] {
        const double from = rules_->rowCount() > 0 ? cellNumber(rules_, rules_->rowCount() - 1, RuleFrom) + 10 : 0;
        addRule(PriceRule{from, 1, 0, PriceEnding::None, 0});
        updateRanges();
        updateTrial();
    });
    connect(removeRuleButton, &QPushButton::clicked, this, [this] {
        if (rules_->currentRow() >= 0 && rules_->rowCount() > 1) rules_->removeRow(rules_->currentRow());
        updateRanges();
        updateTrial();
    });
    connect(rates_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (filling_) return;
        // A changed rate is dated today.
        if (item->column() == RateValue) {
            filling_ = true;
            rates_->item(item->row(), RateDate)->setText(QDate::currentDate().toString(Qt::ISODate));
            filling_ = false;
        }
        updateTrial();
    });
    connect(rules_, &QTableWidget::itemChanged, this, [this] {
        if (filling_) return;
        updateRanges();
        updateTrial();
    });
    connect(trialCost_, &QLineEdit::textChanged, this, [this] { updateTrial(); });
    connect(trialCurrency_, &QComboBox::currentIndexChanged, this, [this] { updateTrial(); });
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
}

void PricingWindow::load() {
    fill(loadPricingRules(session_.prodConn));
}

void PricingWindow::fill(const PricingRules& rules) {
    filling_ = true;
    onCollect_->setChecked(rules.onCollect);
    rates_->setRowCount(0);
    for (const ExchangeRate& rate : rules.rates)
        addRate(rate);
    rules_->setRowCount(0);
    for (const PriceRule& rule : rules.rules)
        addRule(rule);
    filling_ = false;
    updateRanges();
    updateTrial();
}

void PricingWindow::addRate(const ExchangeRate& rate) {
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
    rules_->setItem(row, RuleTo, readOnly(QString()));
    rules_->setItem(row, RuleMultiplier, new QTableWidgetItem(number(rule.multiplier)));
    rules_->setItem(row, RuleAddition, new QTableWidgetItem(number(rule.addition)));
    rules_->setItem(row, RuleMinimum, new QTableWidgetItem(number(rule.minimum)));
    auto* ending = new QComboBox;
    for (PriceEnding choice : {PriceEnding::None, PriceEnding::Cents99, PriceEnding::Cents49, PriceEnding::Whole})
        ending->addItem(endingCaption(choice), int(choice));
    ending->setCurrentIndex(ending->findData(int(rule.ending)));
    connect(ending, &QComboBox::currentIndexChanged, this, [this] { updateTrial(); });
    rules_->setCellWidget(row, RuleEnding, ending);
    filling_ = filling;
}

PricingRules PricingWindow::rules() const {
    PricingRules rules;
    rules.onCollect = onCollect_->isChecked();
    for (int row = 0; row < rates_->rowCount(); ++row) {
        const QString currency = rates_->item(row, RateCurrency)->text().trimmed().toUpper();
        if (currency.isEmpty()) continue;
        rules.rates.append(ExchangeRate{currency, cellNumber(rates_, row, RateValue),
                                        QDate::fromString(rates_->item(row, RateDate)->text(), Qt::ISODate)});
    }
    for (int row = 0; row < rules_->rowCount(); ++row) {
        const auto* ending = qobject_cast<QComboBox*>(rules_->cellWidget(row, RuleEnding));
        rules.rules.append(PriceRule{cellNumber(rules_, row, RuleFrom), cellNumber(rules_, row, RuleMultiplier),
                                     rules_->item(row, RuleAddition)->text().trimmed().toDouble(),
                                     ending ? PriceEnding(ending->currentData().toInt()) : PriceEnding::None,
                                     cellNumber(rules_, row, RuleMinimum)});
    }
    return rules;
}

bool PricingWindow::save() {
    PricingRules chosen = rules();
    const QString problem = chosen.problem();
    if (!problem.isEmpty()) {
        session_.interaction->message(problem);
        return false;
    }
    chosen.normalize();
    if (!savePricingRules(session_.prodConn, chosen)) {
        session_.interaction->message(u"定价规则保存失败："_s + session_.prodConn.lastError());
        return false;
    }
    fill(chosen);
    session_.interaction->message(u"定价规则已保存。"_s);
    return true;
}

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

void PricingWindow::updateTrial() {
    const PricingRules shown = rules();
    const QString chosen = trialCurrency_->currentText();
    trialCurrency_->blockSignals(true);
    trialCurrency_->clear();
    for (const ExchangeRate& rate : shown.rates)
        trialCurrency_->addItem(rate.currency);
    const int index = trialCurrency_->findText(chosen.isEmpty() ? u"CNY"_s : chosen);
    trialCurrency_->setCurrentIndex(index >= 0 ? index : 0);
    trialCurrency_->blockSignals(false);

    PricingRules ordered = shown;
    ordered.normalize();
    bool ok = false;
    const double cost = trialCost_->text().trimmed().toDouble(&ok);
    const std::optional<double> price = ok ? ordered.price(cost, trialCurrency_->currentText()) : std::nullopt;
    trialResult_->setText(price && ordered.problem().isEmpty() ? u"→ "_s + priceText(*price) + u" 美元"_s
                                                               : u"→ 无法计算"_s);
}

} // namespace velmora
