// Pricing rules: exchange rates, rules by cost range, endings and minimum
// prices, and the rules kept in the account's product file.
#include "pricing/pricingrules.h"
#include "storage/database.h"

#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace Qt::StringLiterals;

namespace {

// "FROM:MULTIPLIER:ADDITION:ENDING:MINIMUM[:SHIPPING:FEES:MINPROFIT];…"
QList<PriceRule> ruleList(const QString& text) {
    // Rules are separated by ';' and fields by ':'. Fields 5 to 7 are optional: value() gives an
    // empty string for a missing field, which reads as 0, so a five-field rule has no shipping,
    // fees or minimum profit.
    QList<PriceRule> rules;
    for (const QString& part : text.split(u';')) {
        const QStringList f = part.split(u':');
        rules.append(PriceRule{f[0].toDouble(), f[1].toDouble(), f[2].toDouble(), *endingFromName(f[3]),
                               f[4].toDouble(), f.value(5).toDouble(), f.value(6).toDouble(), f.value(7).toDouble()});
    }
    return rules;
}

// The rules as rules of one rate for CNY (and USD at 1).
PricingRules rulesOf(const QString& text, double rate) {
    // Starts from a default-constructed PricingRules holding only these two rates. Any other
    // currency, EUR included, has no rate here.
    PricingRules rules;
    rules.rates.append(ExchangeRate{u"CNY"_s, rate, QDate(2026, 12, 1)});
    rules.rates.append(ExchangeRate{u"USD"_s, 1, QDate(2026, 12, 1)});
    rules.rules = ruleList(text);
    return rules;
}

} // namespace

class TestPricingRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void prices_data() {
        QTest::addColumn<QString>("rules");
        QTest::addColumn<double>("rate");
        QTest::addColumn<double>("source");
        QTest::addColumn<QString>("price");
        // Three rules by converted cost: from 0 ×2, from 10 ×1.5, from 50 ×1.2.
        const QString tiers = u"0:2:0:none:0;10:1.5:0:none:0;50:1.2:0:none:0"_s;
        QTest::newRow("23.5 yuan, 0.14, x1.8 +1, .99") << u"0:1.8:1:.99:0"_s << 0.14 << 23.5 << u"6.99"_s;
        QTest::newRow("converted only") << u"0:1:0:none:0"_s << 0.14 << 88.0 << u"12.32"_s;
        // With no ending the result is rounded to cents: 6.926 gives 6.93.
        QTest::newRow("none keeps the cents") << u"0:1:0:none:0"_s << 1.0 << 6.926 << u"6.93"_s;
        QTest::newRow(".99 of a price ending in .99") << u"0:1:0:.99:0"_s << 1.0 << 5.99 << u"5.99"_s;
        QTest::newRow(".99 of a whole price") << u"0:1:0:.99:0"_s << 1.0 << 7.0 << u"7.99"_s;
        // A .49 ending goes to the .49 of the same unit when the price is at most that, and
        // otherwise to the next unit: 6.3 gives 6.49, and 6.5 gives 7.49.
        QTest::newRow(".49 below .49") << u"0:1:0:.49:0"_s << 1.0 << 6.3 << u"6.49"_s;
        QTest::newRow(".49 above .49") << u"0:1:0:.49:0"_s << 1.0 << 6.5 << u"7.49"_s;
        QTest::newRow("whole rounds up") << u"0:1:0:whole:0"_s << 1.0 << 6.01 << u"7"_s;
        QTest::newRow("whole of a whole price") << u"0:1:0:whole:0"_s << 1.0 << 6.0 << u"6"_s;
        // A border belongs to the rule that starts there: 9.99 × 2 = 19.98, 10 × 1.5 = 15, and
        // 10.01 × 1.5 = 15.015 rounds to 15.02.
        QTest::newRow("below the first border") << tiers << 1.0 << 9.99 << u"19.98"_s;
        QTest::newRow("at a border: the next rule") << tiers << 1.0 << 10.0 << u"15"_s;
        QTest::newRow("just above a border") << tiers << 1.0 << 10.01 << u"15.02"_s;
        QTest::newRow("last rule has no end") << tiers << 1.0 << 1000.0 << u"1200"_s;
        // 100 yuan × 0.14 = 14 falls in the rule from 10, so 14 × 1.5 = 21. The source's 100 would
        // have chosen ×1.2.
        QTest::newRow("range by converted cost, not source price") << tiers << 0.14 << 100.0 << u"21"_s;
        // 10 × 0.14 = 1.4 is raised to the minimum of 5 before the ending is applied, so the .99
        // row gives 5.99, not 5.
        QTest::newRow("minimum price") << u"0:1:0:none:5"_s << 0.14 << 10.0 << u"5"_s;
        QTest::newRow("minimum, then the ending") << u"0:1:0:.99:5"_s << 0.14 << 10.0 << u"5.99"_s;
        QTest::newRow("above the minimum") << u"0:1:0:none:5"_s << 0.14 << 100.0 << u"14"_s;
        // 0.1 × 0.011 = 0.0011 would round to 0, but the price is held at 0.01.
        QTest::newRow("never below a cent") << u"0:1:0:none:0"_s << 0.011 << 0.1 << u"0.01"_s;
    }
    void prices() {
        QFETCH(QString, rules);
        QFETCH(double, rate);
        QFETCH(double, source);
        QFETCH(QString, price);
        // The lowercase "cny" still finds the CNY rate, so the currency lookup ignores case.
        const std::optional<double> priced = rulesOf(rules, rate).price(source, u"cny"_s);
        QVERIFY(priced);
        // priceText drops trailing zeros, giving "15" and "21.9" rather than "15.00" and "21.90".
        QCOMPARE(priceText(*priced), price);
    }

    // Five products worked by hand (the steps are in the pricing note):
    //  1. 23.5 CNY × 0.14 = 3.29; + 0.5 shipping = 3.79; × 1.8 + 1 = 7.822;
    //     ÷ 0.92 = 8.502; floor (3.79 + 1) ÷ 0.92 = 5.207; .95 → 8.95;
    //     profit 8.95 × 0.92 − 3.79 = 4.444
    //  2. 100 CNY → 14; + 2 = 16; × 1.05 = 16.8; ÷ 0.9 = 18.667; minimum
    //     profit (16 + 3) ÷ 0.9 = 21.111 wins; .90 → 21.90; profit 3.71
    //  3. 50 CNY → 7; collected freight 10 CNY → 1.4 (the rule's 3 unused);
    //     8.4 × 1.5 + 0.5 = 13.1; whole → 14; profit 5.6
    //  4. 5 CNY → 0.7; + 0.3 = 1; × 2 = 2; ÷ 0.95 = 2.105; floor 1.5 ÷ 0.95
    //     = 1.579; minimum price 3 wins; .99 → 3.99; profit 3.99 × 0.95 − 1 = 2.79
    //  5. 12.34 USD; + 2.5 = 14.84; × 1.25 + 1 = 19.55; ÷ 0.85 = 23; as
    //     computed → 23; profit 23 × 0.85 − 14.84 = 4.71
    void formulaSteps_data() {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<double>("source");
        QTest::addColumn<QString>("currency");
        // A negative freight in a row stands for no collected freight, which is passed on as
        // nullopt.
        QTest::addColumn<double>("freight"); // below 0: none collected
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("profit");
        QTest::newRow("1 fees and cents .95") << u"0:1.8:1:.95:0:0.5:8:1"_s << 23.5 << u"CNY"_s << -1.0 << u"3.79"_s
                                              << u"8.95"_s << u"4.44"_s;
        QTest::newRow("2 minimum profit wins, .90") << u"0:1.05:0:.90:0:2:10:3"_s << 100.0 << u"CNY"_s << -1.0
                                                    << u"16"_s << u"21.9"_s << u"3.71"_s;
        // A collected freight, converted like the cost, takes the place of the rule's shipping.
        QTest::newRow("3 collected freight, whole") << u"0:1.5:0.5:whole:0:3:0:0"_s << 50.0 << u"CNY"_s << 10.0
                                                    << u"8.4"_s << u"14"_s << u"5.6"_s;
        QTest::newRow("4 minimum price wins, .99") << u"0:2:0:.99:3:0.3:5:0.5"_s << 5.0 << u"CNY"_s << -1.0 << u"1"_s
                                                   << u"3.99"_s << u"2.79"_s;
        QTest::newRow("5 fees only, as computed") << u"0:1.25:1:none:0:2.5:15:0"_s << 12.34 << u"USD"_s << -1.0
                                                  << u"14.84"_s << u"23"_s << u"4.71"_s;
    }
    void formulaSteps() {
        QFETCH(QString, rule);
        QFETCH(double, source);
        QFETCH(QString, currency);
        QFETCH(double, freight);
        QFETCH(QString, base);
        QFETCH(QString, price);
        QFETCH(QString, profit);
        const std::optional<PriceSteps> steps = rulesOf(rule, 0.14).steps(
            source, currency, freight < 0 ? std::nullopt : std::optional<double>(freight));
        QVERIFY(steps);
        // base is the converted cost plus shipping, price is after markup, fees, floors and
        // ending, and profit is the price less fees less base.
        QCOMPARE(priceText(steps->base), base);
        QCOMPARE(priceText(steps->price), price);
        QCOMPARE(priceText(steps->profit), profit);
    }

    // The trial's words for the first product.
    void stepsInWords() {
        // Called with no freight argument, so the rule's shipping of 0.5 is used.
        const std::optional<PriceSteps> steps = rulesOf(u"0:1.8:1:.95:0:0.5:8:1"_s, 0.14).steps(23.5, u"cny"_s);
        QVERIFY(steps);
        // Each line shows amounts rounded to cents, e.g. the markup 7.822 appears as 7.82, while
        // the later lines go on from the unrounded values.
        QCOMPARE(stepLines(*steps), (QStringList{u"规则：默认规则（成本从 0 美元起）"_s,
                                                 u"成本：23.5 CNY × 0.14 = 3.29 美元"_s,
                                                 u"运费：0.5 美元（规则的运费）"_s,
                                                 u"成本合计：3.29 + 0.5 = 3.79 美元"_s,
                                                 u"加价：3.79 × 1.8 + 1 = 7.82 美元"_s,
                                                 u"手续费 8%：7.82 ÷ (1 − 8%) = 8.5 美元"_s,
                                                 u"最低利润 1 美元：(3.79 + 1) ÷ (1 − 8%) = 5.21 美元"_s,
                                                 u"取最高者：8.5 美元"_s,
                                                 u"尾数 .95：8.95 美元"_s,
                                                 u"利润：8.95 × (1 − 8%) − 3.79 = 4.44 美元"_s}));
    }

    // Any two-digit cents, whole, or as computed; other texts are no ending.
    void endings_data() {
        QTest::addColumn<QString>("name");
        // The two caption rows map to cents 0 (whole) and -1 (as computed).
        QTest::addColumn<int>("cents"); // -2: not an ending
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("ended");
        QTest::newRow(".95 below") << u".95"_s << 95 << 4.2 << u"4.95"_s;
        // A .95 ending applied to a price already above .95 goes to the next unit: 4.96 gives
        // 5.95.
        QTest::newRow(".95 above") << u".95"_s << 95 << 4.96 << u"5.95"_s;
        // A price exactly at the ending's cents is left unchanged.
        QTest::newRow(".90 exactly") << u".90"_s << 90 << 4.9 << u"4.9"_s;
        // ".00" reads as a whole ending, so 4.01 rounds up to 5.
        QTest::newRow(".00 is whole") << u".00"_s << 0 << 4.01 << u"5"_s;
        QTest::newRow("caption 取整") << u"取整"_s << 0 << 4.0 << u"4"_s;
        QTest::newRow("caption 不变") << u"不变"_s << -1 << 4.123 << u"4.12"_s;
        QTest::newRow("one digit") << u".9"_s << -2 << 0.0 << QString();
        QTest::newRow("three digits") << u".999"_s << -2 << 0.0 << QString();
    }
    void endings() {
        QFETCH(QString, name);
        QFETCH(int, cents);
        QFETCH(double, price);
        QFETCH(QString, ended);
        const std::optional<PriceEnding> ending = endingFromName(name);
        QCOMPARE(ending ? ending->cents : -2, cents);
        // applyEnding is checked only for names that are endings. The rows with cents -2 test only
        // that no ending is returned.
        if (ending) QCOMPARE(priceText(applyEnding(price, *ending)), ended);
    }

    // The longest category path prefix wins, on whole path steps; other
    // products take the account's rules.
    void categoryRulesByLongestPrefix_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("price");
        QTest::newRow("deepest prefix") << u"Jewelry >> Earrings >> Drop Earrings"_s << u"Jewelry >> Earrings"_s
                                        << u"30"_s;
        QTest::newRow("shorter prefix") << u"Jewelry >> Rings"_s << u"Jewelry"_s << u"20"_s;
        QTest::newRow("the prefix itself") << u"Home"_s << u"Home"_s << u"40"_s;
        // "Jewelry Boxes" does not match "Jewelry", because a prefix must end at a " >> " step.
        // The account rule's ×1 gives 10.
        QTest::newRow("not on a step") << u"Jewelry Boxes >> Small"_s << QString() << u"10"_s;
        QTest::newRow("no category") << QString() << QString() << u"10"_s;
        QTest::newRow("another category") << u"Toys"_s << QString() << u"10"_s;
    }
    void categoryRulesByLongestPrefix() {
        QFETCH(QString, path);
        QFETCH(QString, prefix);
        QFETCH(QString, price);
        PricingRules rules = rulesOf(u"0:1:0:none:0"_s, 1);
        // The shorter "Jewelry" is listed before "Jewelry >> Earrings", so the deepest match wins
        // regardless of list order. Prices of 10 are ×2, ×4 or ×3 depending on the prefix.
        rules.categories = {CategoryRules{u"Jewelry"_s, ruleList(u"0:2:0:none:0"_s)},
                            CategoryRules{u"Home"_s, ruleList(u"0:4:0:none:0"_s)},
                            CategoryRules{u"Jewelry >> Earrings"_s, ruleList(u"0:3:0:none:0"_s)}};
        // The fourth argument is the category path. steps->prefix reports the matched prefix, and
        // it is empty when the account's rules are used.
        const std::optional<PriceSteps> steps = rules.steps(10, u"USD"_s, std::nullopt, path);
        QVERIFY(steps);
        QCOMPARE(steps->prefix, prefix);
        QCOMPARE(priceText(steps->price), price);
    }

    // Rules saved before shipping, fees, minimum profit and category rules
    // keep their meaning.
    void earlierRulesKeepTheirMeaning() {
        // The older form has rates as an object keyed by currency and five-field rules, with no
        // shipping, fees, minimum profit or categories.
        const std::optional<PricingRules> read = PricingRules::fromJson(
            u"{\"oncollect\":true,\"rates\":{\"CNY\":{\"rate\":0.14,\"date\":\"2026-12-01\"}},"
            u"\"rules\":[{\"from\":0,\"multiplier\":1.8,\"addition\":1,\"ending\":\".99\",\"minimum\":0}]}"_s);
        QVERIFY(read);
        // Every field the older form lacks reads as 0.
        QCOMPARE(read->rules, QList<PriceRule>{(PriceRule{0, 1.8, 1, PriceEnding::Cents99, 0, 0, 0, 0})});
        QVERIFY(read->categories.isEmpty());
        // 23.5 × 0.14 = 3.29, then 3.29 × 1.8 + 1 = 6.922, which ends as 6.99.
        QCOMPARE(priceText(*read->price(23.5, u"CNY"_s)), u"6.99"_s);
    }

    // No rate, or nothing to price: no price at all, never the source price.
    void nothingToPrice() {
        const PricingRules rules = rulesOf(u"0:1.8:1:.99:0"_s, 0.14);
        // EUR has no rate in rulesOf, so there is no price at all.
        QVERIFY(!rules.price(23.5, u"EUR"_s));
        QVERIFY(!rules.price(0, u"CNY"_s));
        // Zero and negative costs give no price either.
        QVERIFY(!rules.price(-3, u"CNY"_s));
    }

    void normalizeOrdersRules() {
        // normalize sorts the rules by from and keeps the first listed of rules with equal from
        // (×1.2 over ×9). It also moves the lowest rule to 0, so the rule from 5 becomes the rule
        // from 0, and the four rules become three.
        PricingRules rules = rulesOf(u"20:1.2:0:none:0;5:2:0:none:0;20:9:0:none:0;50:1.1:0:whole:0"_s, 1);
        rules.normalize();
        QCOMPARE(rules.rules.size(), 3);
        QCOMPARE(rules.rules[0].from, 0.0); // the first rule holds from 0
        QCOMPARE(rules.rules[0].multiplier, 2.0);
        QCOMPARE(rules.rules[1].from, 20.0);
        QCOMPARE(rules.rules[1].multiplier, 1.2); // the first of two rules from 20
        QCOMPARE(rules.rules[2].ending, PriceEnding::Whole);
        rules.rules.clear();
        // An empty list becomes a single default rule, so there is always a rule from 0.
        rules.normalize();
        QCOMPARE(rules.rules, QList<PriceRule>{PriceRule{}});
    }

    void problems_data() {
        QTest::addColumn<QString>("rules");
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("problem");
        QTest::newRow("sound") << u"0:1.8:1:.99:0"_s << 0.14 << u"USD"_s << QString();
        QTest::newRow("rate of 0") << u"0:1.8:1:.99:0"_s << 0.0 << u"USD"_s << u"汇率必须大于0：CNY"_s;
        QTest::newRow("currency code") << u"0:1.8:1:.99:0"_s << 0.14 << u"us"_s << u"货币代码应为三个大写字母：us"_s;
        QTest::newRow("multiplier of 0") << u"0:0:1:.99:0"_s << 0.14 << u"USD"_s << u"倍数必须大于0"_s;
        QTest::newRow("negative minimum") << u"0:1:1:.99:-1"_s << 0.14 << u"USD"_s << u"成本和最低价不能小于0"_s;
        QTest::newRow("negative shipping") << u"0:1:1:.99:0:-1:0:0"_s << 0.14 << u"USD"_s << u"运费不能小于0"_s;
        QTest::newRow("fees of 100%") << u"0:1:1:.99:0:0:100:0"_s << 0.14 << u"USD"_s
                                      << u"手续费比例须在0到100%之间（不含100%）"_s;
        QTest::newRow("negative minimum profit") << u"0:1:1:.99:0:0:5:-1"_s << 0.14 << u"USD"_s
                                                 << u"最低利润不能小于0"_s;
    }
    void problems() {
        QFETCH(QString, rules);
        QFETCH(double, rate);
        QFETCH(QString, currency);
        QFETCH(QString, problem);
        PricingRules checked = rulesOf(rules, rate);
        // An extra rate of 1 is added under the row's currency, so that the row checks the code's
        // form.
        checked.rates.append(ExchangeRate{currency, 1, QDate(2026, 12, 1)});
        // problem() returns one message for the rules, or an empty string when they pass.
        QCOMPARE(checked.problem(), problem);
    }

    void defaultsConvertOnly() {
        // The defaults price on collection and have rates for CNY 0.14, USD 1, EUR 1.08 and RUB.
        // They have one default rule, which only converts: 12.5 USD stays 12.5.
        const PricingRules rules = PricingRules::defaults(QDate(2026, 12, 14));
        QVERIFY(rules.onCollect);
        QCOMPARE(rules.rate(u"CNY"_s), std::optional<double>(0.14));
        QCOMPARE(rules.rate(u"USD"_s), std::optional<double>(1));
        QCOMPARE(rules.rate(u"EUR"_s), std::optional<double>(1.08));
        QVERIFY(rules.rate(u"RUB"_s));
        // The first rate carries the date passed to defaults.
        QCOMPARE(rules.rates.constFirst().date, QDate(2026, 12, 14));
        QCOMPARE(rules.rules, QList<PriceRule>{PriceRule{}});
        QCOMPARE(priceText(*rules.price(12.5, u"USD"_s)), u"12.5"_s);
    }

    // A changed rate carries the date it was set; a new currency is added.
    void setRateDatesIt() {
        PricingRules rules = PricingRules::defaults(QDate(2026, 1, 1));
        // setRate uppercases the code. For an existing currency it replaces the rate and its date,
        // and a new currency is appended last.
        rules.setRate(u"cny"_s, 0.15, QDate(2026, 12, 14));
        rules.setRate(u"chf"_s, 1.12, QDate(2026, 12, 14));
        QCOMPARE(rules.rate(u"CNY"_s), std::optional<double>(0.15));
        // CNY's rate is the first in the defaults, so its date shows the update.
        QCOMPARE(rules.rates.constFirst().date, QDate(2026, 12, 14));
        QCOMPARE(rules.rates.constLast().currency, u"CHF"_s);
    }

    // Kept in the product file: the defaults until saved, what was saved
    // after a reopen, the defaults again when what is kept cannot be read.
    void keptInTheProductFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"product.jpg"_s);
        Database prod;
        // The file is created and opened with a password. Until rules are saved, loading returns
        // the defaults for the given date.
        QVERIFY(prod.open(path, u"pw"_s, Database::OpenMode::Create));
        QCOMPARE(loadPricingRules(prod, QDate(2026, 12, 14)), PricingRules::defaults(QDate(2026, 12, 14)));

        PricingRules rules = rulesOf(u"0:1.8:1:.99:0;10:1.5:0.5:whole:3:2:8:1.5"_s, 0.14);
        rules.categories = {CategoryRules{u"Jewelry"_s, ruleList(u"0:2:0:.95:0:1:5:0.5"_s)}};
        rules.onCollect = false;
        QVERIFY(savePricingRules(prod, rules));
        prod.close();
        // Reopened without Create. The load below takes no date, since the saved rates carry their
        // own.
        QVERIFY(prod.open(path, u"pw"_s));
        QCOMPARE(loadPricingRules(prod), rules);

        // Writes unparsable JSON into the stored rules, so loading must fall back to the defaults
        // rather than fail.
        QVERIFY(prod.exec(u"update pricingrules set rules = '{\"rules\": ['"_s));
        QCOMPARE(loadPricingRules(prod, QDate(2026, 12, 14)), PricingRules::defaults(QDate(2026, 12, 14)));
    }
};

QTEST_GUILESS_MAIN(TestPricingRules)
#include "tst_pricingrules.moc"
