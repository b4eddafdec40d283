// "定价规则": the account's rates and rules shown, edited, tried and saved;
// and the batch window's "按定价规则重新定价" on the ticked products.
#include "batch/gui/batchwindow.h"
#include "pricing/gui/pricingwindow.h"
#include "pricing/pricingrules.h"
#include "pricing/sourceprice.h"
#include "productlist/gridfixture.h"
#include "storage/queries.h"
#include "support/screenshot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace velmora;
using namespace velmora::test;
using namespace Qt::StringLiterals;

class TestPricingWindow : public QObject {
    Q_OBJECT

private:
    // Recreated by init and destroyed by cleanup, so each test function starts on a fresh staged
    // folder.
    std::unique_ptr<GridFixture> fx;
    // grid and progress live as long as the test object; init points each new session at them.
    NoGrid grid;
    RecordingProgress progress;

    // The window is owned by the returned pointer. Delete-on-close is turned off because the
    // unique_ptr deletes it, and a close would otherwise delete it a second time.
    std::unique_ptr<PricingWindow> openWindow() {
        auto window = std::make_unique<PricingWindow>(fx->session);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->load();
        window->show();
        return window;
    }
    // Returns the row whose column 0 reads first, or -1. Every row is expected to have an item in
    // column 0.
    static int rowOf(QTableWidget* table, const QString& first) {
        for (int row = 0; row < table->rowCount(); ++row)
            if (table->item(row, 0)->text() == first) return row;
        return -1;
    }
    // Clicks a child push button found by object name. A missing button fails the test with that
    // name.
    static void click(QWidget* window, const QString& name) {
        auto* button = window->findChild<QPushButton*>(name);
        QVERIFY2(button, qPrintable(name));
        button->click();
    }

private Q_SLOTS:
    void init() {
        fx = std::make_unique<GridFixture>();
        QVERIFY(fx->ready);
        fx->session.grid = &grid;
        fx->session.progress = &progress;
    }
    void cleanup() { fx.reset(); }

    void showsTheDefaults() {
        const auto window = openWindow();
        QCOMPARE(window->windowTitle(), u"定价规则"_s);
        QVERIFY(window->onCollectBox()->isChecked());
        QTableWidget* rates = window->rateTable();
        const int cny = rowOf(rates, u"CNY"_s);
        QVERIFY(cny >= 0);
        // Column 1 holds the rate and column 2 its date.
        QCOMPARE(rates->item(cny, 1)->text(), u"0.14"_s);
        // One default rule, whose upper bound reads as open-ended.
        QCOMPARE(window->ruleTable()->rowCount(), 1);
        QCOMPARE(window->ruleTable()->item(0, 1)->text(), u"以上"_s);
        // 23.5 yuan converted only: 3.29 dollars.
        QCOMPARE(window->trialCurrency()->currentText(), u"CNY"_s);
        QCOMPARE(window->trialResult()->text(), u"→ 3.29 美元"_s);
    }

    // The seller's rules: tried as typed, saved, and back after a reopen;
    // a changed rate is dated today.
    void editTryAndSave() {
        auto window = openWindow();
        QTableWidget* rules = window->ruleTable();
        // Column 2 is the multiplier, column 3 the amount added and column 4 the ending. 3.29 ×
        // 1.8 + 1 = 6.922, and ending .99 gives 6.99.
        rules->item(0, 2)->setText(u"1.8"_s);
        rules->item(0, 3)->setText(u"1"_s);
        qobject_cast<QComboBox*>(rules->cellWidget(0, 4))->setCurrentIndex(1); // .99
        QCOMPARE(window->trialResult()->text(), u"→ 6.99 美元"_s);

        click(window.get(), u"addRule"_s);
        QCOMPARE(rules->rowCount(), 2);
        QCOMPARE(rules->item(0, 1)->text(), u"10"_s); // the first ends where the second starts
        QCOMPARE(rules->item(1, 1)->text(), u"以上"_s);
        rules->item(1, 2)->setText(u"1.5"_s);
        qobject_cast<QComboBox*>(rules->cellWidget(1, 4))->setCurrentIndex(3); // whole
        window->trialCost()->setText(u"100"_s); // 14 dollars: the second rule
        // 100 CNY × 0.14 = 14 dollars, above the second rule's start of 10. 14 × 1.5 = 21, and a
        // whole ending leaves 21.
        QCOMPARE(window->trialResult()->text(), u"→ 21 美元"_s);
        window->trialCost()->setText(u"23.5"_s);
        // Back at 23.5 the cost is 3.29, below 10, so the first rule applies again.
        QCOMPARE(window->trialResult()->text(), u"→ 6.99 美元"_s);
        saveScreenshot(window.get(), u"pricing-rules"_s);

        QTableWidget* rates = window->rateTable();
        const int cny = rowOf(rates, u"CNY"_s);
        // The date is typed first and the rate second; editing the rate stamps today's date over
        // the typed one.
        rates->item(cny, 2)->setText(u"2020-01-01"_s);
        rates->item(cny, 1)->setText(u"0.15"_s);
        QCOMPARE(rates->item(cny, 2)->text(), QDate::currentDate().toString(Qt::ISODate));
        window->onCollectBox()->setChecked(false);

        click(window.get(), u"save"_s);
        QCOMPARE(fx->ui.shown, QStringList{u"定价规则已保存。"_s});

        const PricingRules saved = loadPricingRules(fx->session.prodConn);
        QVERIFY(!saved.onCollect);
        QCOMPARE(saved.rate(u"CNY"_s), std::optional<double>(0.15));
        // The rate list keeps the table's row order, so the table row indexes it.
        QCOMPARE(saved.rates.at(cny).date, QDate::currentDate());
        // Fields as used here: start of the cost range, multiplier, amount added, ending, and a
        // fifth value left at 0.
        QCOMPARE(saved.rules, (QList<PriceRule>{PriceRule{0, 1.8, 1, PriceEnding::Cents99, 0},
                                                PriceRule{10, 1.5, 0, PriceEnding::Whole, 0}}));
        window = openWindow();
        // Reopening reads the saved rules back into an equal PricingRules.
        QCOMPARE(window->rules(), saved);
    }

    // The trial shows every step; a category's rules are tried by its path,
    // kept apart from the account's rules and saved with them.
    void trialStepsAndCategoryRules() {
        auto window = openWindow();
        QTableWidget* rules = window->ruleTable();
        // 80% in the multiplier column is read as the markup 1.8, as the steps show. Column 6
        // holds freight, column 7 the fee percentage and column 8 the minimum profit.
        rules->item(0, 2)->setText(u"80%"_s);
        rules->item(0, 3)->setText(u"1"_s);
        qobject_cast<QComboBox*>(rules->cellWidget(0, 4))->setCurrentText(u".95"_s);
        rules->item(0, 6)->setText(u"0.5"_s);
        rules->item(0, 7)->setText(u"8"_s);
        rules->item(0, 8)->setText(u"1"_s);
        // 8.5 beats the minimum-profit price 5.21, and the .95 ending gives 8.95.
        QCOMPARE(window->trialResult()->text(), u"→ 8.95 美元"_s);
        QCOMPARE(window->trialSteps()->text(), u"规则：默认规则（成本从 0 美元起）\n"
                                               u"成本：23.5 CNY × 0.14 = 3.29 美元\n"
                                               u"运费：0.5 美元（规则的运费）\n"
                                               u"成本合计：3.29 + 0.5 = 3.79 美元\n"
                                               u"加价：3.79 × 1.8 + 1 = 7.82 美元\n"
                                               u"手续费 8%：7.82 ÷ (1 − 8%) = 8.5 美元\n"
                                               u"最低利润 1 美元：(3.79 + 1) ÷ (1 − 8%) = 5.21 美元\n"
                                               u"取最高者：8.5 美元\n"
                                               u"尾数 .95：8.95 美元\n"
                                               u"利润：8.95 × (1 − 8%) − 3.79 = 4.44 美元"_s);
        // A collected freight of 5 yuan (0.7 dollars) takes the rule's place.
        window->trialFreight()->setText(u"5"_s);
        QVERIFY2(window->trialSteps()->text().contains(u"运费：0.7 美元（采集的运费）"_s),
                 qPrintable(window->trialSteps()->text()));
        // Cleared so the following trials use the rule's freight again.
        window->trialFreight()->clear();
        saveScreenshot(window.get(), u"pricing-trial"_s);

        // Rules of "Jewelry": they start as a copy of the rules shown.
        window->categoryPrefix()->setText(u"Jewelry"_s);
        // The new set is selected at once, and the prefix box is emptied for the next one.
        click(window.get(), u"addCategory"_s);
        QCOMPARE(window->ruleSets()->count(), 2);
        QCOMPARE(window->ruleSets()->currentText(), u"Jewelry"_s);
        QCOMPARE(window->categoryPrefix()->text(), QString());
        rules->item(0, 2)->setText(u"3"_s);
        rules->item(0, 8)->setText(u"0"_s);
        qobject_cast<QComboBox*>(rules->cellWidget(0, 4))->setCurrentText(u"不变"_s);
        // The category's rules apply to a path that starts with its prefix. A path under another
        // top category falls back to the account's rules, giving 8.95.
        window->trialCategory()->setText(u"Jewelry >> Rings"_s);
        // 3.79 × 3 + 1 = 12.37; ÷ 0.92 = 13.45
        QCOMPARE(window->trialResult()->text(), u"→ 13.45 美元"_s);
        QVERIFY(window->trialSteps()->text().startsWith(u"规则：类目“Jewelry”的规则（成本从 0 美元起）\n"_s));
        window->trialCategory()->setText(u"Home >> Lamps"_s);
        QCOMPARE(window->trialResult()->text(), u"→ 8.95 美元"_s);

        // Back on the account's rules, the table shows them unchanged.
        window->ruleSets()->setCurrentIndex(0);
        // Edits made in the category set did not reach the account's rules.
        QCOMPARE(rules->item(0, 2)->text(), u"1.8"_s);
        click(window.get(), u"save"_s);
        const PricingRules saved = loadPricingRules(fx->session.prodConn);
        // PriceEnding{95} is the .95 ending; the last three values are freight 0.5, fees 8 and
        // minimum profit 1.
        QCOMPARE(saved.rules, QList<PriceRule>{(PriceRule{0, 1.8, 1, PriceEnding{95}, 0, 0.5, 8, 1})});
        QCOMPARE(saved.categories,
                 QList<CategoryRules>{(CategoryRules{u"Jewelry"_s, {PriceRule{0, 3, 1, PriceEnding::None, 0, 0.5, 8, 0}}})});

        window = openWindow();
        QCOMPARE(window->ruleSets()->count(), 2);
        window->ruleSets()->setCurrentIndex(1);
        QCOMPARE(window->ruleSets()->currentText(), u"Jewelry"_s);
        QCOMPARE(window->ruleTable()->item(0, 2)->text(), u"3"_s);
        // Removing the selected category leaves only the account's set, with its rules unchanged.
        click(window.get(), u"removeCategory"_s);
        QCOMPARE(window->ruleSets()->count(), 1);
        QCOMPARE(window->rules().categories, QList<CategoryRules>{});
        QCOMPARE(window->rules().rules, saved.rules);
    }

    void refusesWhatCannotBePriced_data() {
        QTest::addColumn<int>("table"); // 0 rates, 1 rules
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("rate of 0") << 0 << 1 << u"0"_s << u"汇率必须大于0：CNY"_s;
        QTest::newRow("rate not a number") << 0 << 1 << u"abc"_s << u"汇率必须大于0：CNY"_s;
        QTest::newRow("currency code") << 0 << 0 << u"RMB1"_s << u"货币代码应为三个大写字母：RMB1"_s;
        QTest::newRow("multiplier of 0") << 1 << 2 << u"0"_s << u"倍数必须大于0"_s;
        QTest::newRow("negative minimum") << 1 << 5 << u"-2"_s << u"成本和最低价不能小于0"_s;
        QTest::newRow("fees of 100%") << 1 << 7 << u"100"_s << u"手续费比例须在0到100%之间（不含100%）"_s;
        // A percentage that is not a number gives the multiplier message, the same as a zero
        // multiplier.
        QTest::newRow("profit percentage not a number") << 1 << 2 << u"abc%"_s << u"倍数必须大于0"_s;
    }
    void refusesWhatCannotBePriced() {
        QFETCH(int, table);
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(QString, message);
        const auto window = openWindow();
        QTableWidget* edited = table == 0 ? window->rateTable() : window->ruleTable();
        // Rate edits go to the CNY row, and rule edits to the single default rule.
        const int row = table == 0 ? rowOf(edited, u"CNY"_s) : 0;
        edited->item(row, column)->setText(text);
        // One invalid cell is enough for the trial to report that nothing can be computed, before
        // any save.
        QCOMPARE(window->trialResult()->text(), u"→ 无法计算"_s);
        QVERIFY(!window->save());
        QCOMPARE(fx->ui.shown, QStringList{message});
        // No pricingrules columns exist, so the refused save created nothing in the product
        // database.
        QVERIFY(fx->session.prodConn.tableColumns(u"pricingrules"_s).empty());
    }

    // The batch window reprices the ticked products from their kept source prices.
    void batchWindowReprices() {
        Database& prod = fx->session.prodConn;
        // One price tier: quantities 1 to 9 at 23.5, with 3 days.
        const QString yuan = u"{\"\":[{\"min\":1,\"max\":9,\"pri\":23.5,\"days\":3}]}"_s;
        const QList<qint64> ids = fx->addProducts(u"collected"_s, 2, Dict{{u"price"_s, yuan}});
        // Only the first product gets a kept source price; the second has none.
        QVERIFY(keepSourcePrice(prod, ids[0], SourcePrice{u"CNY"_s, yuan}));
        PricingRules rules = PricingRules::defaults(QDate(2026, 12, 14));
        // 23.5 × 0.14 = 3.29, then × 1.8 + 1 = 6.92, and ending .99 gives the 6.99 checked below.
        rules.rules = {PriceRule{0, 1.8, 1, PriceEnding::Cents99, 0}};
        QVERIFY(savePricingRules(prod, rules));
        for (qint64 id : ids)
            fx->session.selIdDic.set(QString::number(id), u"1"_s);

        BatchWindow window(fx->session);
        window.load();
        window.show();
        click(&window, u"repriceButton"_s);
        // One message reports one repriced product and one skipped for lacking a kept price.
        QCOMPARE(fx->ui.shown,
                 QStringList{u"已按定价规则重新定价1个产品。1个产品没有保存的采集价格，未改价。"_s});
        QVERIFY(productById(prod, ids[0]).text(u"price"_s).contains(u"\"pri\":6.99"_s));
        // The skipped product's price text is left exactly as stored.
        QCOMPARE(productById(prod, ids[1]).text(u"price"_s), yuan);
    }
};

QTEST_MAIN(TestPricingWindow)
#include "tst_pricingwindow.moc"
