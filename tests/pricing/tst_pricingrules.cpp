// Pricing rules: exchange rates, rules by cost range, endings and minimum
// prices, and the rules kept in the account's product file.
#include "pricing/pricingrules.h"
#include "storage/database.h"

#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace Qt::StringLiterals;

namespace {

// "FROM:MULTIPLIER:ADDITION:ENDING:MINIMUM;…" as rules of one rate for CNY.
PricingRules rulesOf(const QString& text, double rate) {
    PricingRules rules;
    rules.rates.append(ExchangeRate{u"CNY"_s, rate, QDate(2026, 12, 1)});
    for (const QString& part : text.split(u';')) {
        const QStringList f = part.split(u':');
        rules.rules.append(PriceRule{f[0].toDouble(), f[1].toDouble(), f[2].toDouble(),
                                     *endingFromName(f[3]), f[4].toDouble()});
    }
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
        const QString tiers = u"0:2:0:none:0;10:1.5:0:none:0;50:1.2:0:none:0"_s;
        QTest::newRow("23.5 yuan, 0.14, x1.8 +1, .99") << u"0:1.8:1:.99:0"_s << 0.14 << 23.5 << u"6.99"_s;
        QTest::newRow("converted only") << u"0:1:0:none:0"_s << 0.14 << 88.0 << u"12.32"_s;
        QTest::newRow("none keeps the cents") << u"0:1:0:none:0"_s << 1.0 << 6.926 << u"6.93"_s;
        QTest::newRow(".99 of a price ending in .99") << u"0:1:0:.99:0"_s << 1.0 << 5.99 << u"5.99"_s;
        QTest::newRow(".99 of a whole price") << u"0:1:0:.99:0"_s << 1.0 << 7.0 << u"7.99"_s;
        QTest::newRow(".49 below .49") << u"0:1:0:.49:0"_s << 1.0 << 6.3 << u"6.49"_s;
        QTest::newRow(".49 above .49") << u"0:1:0:.49:0"_s << 1.0 << 6.5 << u"7.49"_s;
        QTest::newRow("whole rounds up") << u"0:1:0:whole:0"_s << 1.0 << 6.01 << u"7"_s;
        QTest::newRow("whole of a whole price") << u"0:1:0:whole:0"_s << 1.0 << 6.0 << u"6"_s;
        QTest::newRow("below the first border") << tiers << 1.0 << 9.99 << u"19.98"_s;
        QTest::newRow("at a border: the next rule") << tiers << 1.0 << 10.0 << u"15"_s;
        QTest::newRow("just above a border") << tiers << 1.0 << 10.01 << u"15.02"_s;
        QTest::newRow("last rule has no end") << tiers << 1.0 << 1000.0 << u"1200"_s;
        QTest::newRow("range by converted cost, not source price") << tiers << 0.14 << 100.0 << u"21"_s;
        QTest::newRow("minimum price") << u"0:1:0:none:5"_s << 0.14 << 10.0 << u"5"_s;
        QTest::newRow("minimum, then the ending") << u"0:1:0:.99:5"_s << 0.14 << 10.0 << u"5.99"_s;
        QTest::newRow("above the minimum") << u"0:1:0:none:5"_s << 0.14 << 100.0 << u"14"_s;
        QTest::newRow("never below a cent") << u"0:1:0:none:0"_s << 0.011 << 0.1 << u"0.01"_s;
    }
    void prices() {
        QFETCH(QString, rules);
        QFETCH(double, rate);
        QFETCH(double, source);
        QFETCH(QString, price);
        const std::optional<double> priced = rulesOf(rules, rate).price(source, u"cny"_s);
        QVERIFY(priced);
        QCOMPARE(priceText(*priced), price);
    }

    // No rate, or nothing to price: no price at all, never the source price.
    void nothingToPrice() {
        const PricingRules rules = rulesOf(u"0:1.8:1:.99:0"_s, 0.14);
        QVERIFY(!rules.price(23.5, u"EUR"_s));
        QVERIFY(!rules.price(0, u"CNY"_s));
        QVERIFY(!rules.price(-3, u"CNY"_s));
    }

    void normalizeOrdersRules() {
        PricingRules rules = rulesOf(u"20:1.2:0:none:0;5:2:0:none:0;20:9:0:none:0;50:1.1:0:whole:0"_s, 1);
        rules.normalize();
        QCOMPARE(rules.rules.size(), 3);
        QCOMPARE(rules.rules[0].from, 0.0); // the first rule holds from 0
        QCOMPARE(rules.rules[0].multiplier, 2.0);
        QCOMPARE(rules.rules[1].from, 20.0);
        QCOMPARE(rules.rules[1].multiplier, 1.2); // the first of two rules from 20
        QCOMPARE(rules.rules[2].ending, PriceEnding::Whole);
        rules.rules.clear();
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
    }
    void problems() {
        QFETCH(QString, rules);
        QFETCH(double, rate);
        QFETCH(QString, currency);
        QFETCH(QString, problem);
        PricingRules checked = rulesOf(rules, rate);
        checked.rates.append(ExchangeRate{currency, 1, QDate(2026, 12, 1)});
        QCOMPARE(checked.problem(), problem);
    }

    void defaultsConvertOnly() {
        const PricingRules rules = PricingRules::defaults(QDate(2026, 12, 14));
        QVERIFY(rules.onCollect);
        QCOMPARE(rules.rate(u"CNY"_s), std::optional<double>(0.14));
        QCOMPARE(rules.rate(u"USD"_s), std::optional<double>(1));
        QCOMPARE(rules.rate(u"EUR"_s), std::optional<double>(1.08));
        QVERIFY(rules.rate(u"RUB"_s));
        QCOMPARE(rules.rates.constFirst().date, QDate(2026, 12, 14));
        QCOMPARE(rules.rules, QList<PriceRule>{PriceRule{}});
        QCOMPARE(priceText(*rules.price(12.5, u"USD"_s)), u"12.5"_s);
    }

    // A changed rate carries the date it was set; a new currency is added.
    void setRateDatesIt() {
        PricingRules rules = PricingRules::defaults(QDate(2026, 1, 1));
        rules.setRate(u"cny"_s, 0.15, QDate(2026, 12, 14));
        rules.setRate(u"chf"_s, 1.12, QDate(2026, 12, 14));
        QCOMPARE(rules.rate(u"CNY"_s), std::optional<double>(0.15));
        QCOMPARE(rules.rates.constFirst().date, QDate(2026, 12, 14));
        QCOMPARE(rules.rates.constLast().currency, u"CHF"_s);
    }

    // Kept in the product file: the defaults until saved, what was saved
    // after a reopen, the defaults again when what is kept cannot be read.
    void keptInTheProductFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"product.jpg"_s);
        Database prod;
        QVERIFY(prod.open(path, u"pw"_s, Database::OpenMode::Create));
        QCOMPARE(loadPricingRules(prod, QDate(2026, 12, 14)), PricingRules::defaults(QDate(2026, 12, 14)));

        PricingRules rules = rulesOf(u"0:1.8:1:.99:0;10:1.5:0.5:whole:3"_s, 0.14);
        rules.onCollect = false;
        QVERIFY(savePricingRules(prod, rules));
        prod.close();
        QVERIFY(prod.open(path, u"pw"_s));
        QCOMPARE(loadPricingRules(prod), rules);

        QVERIFY(prod.exec(u"update pricingrules set rules = '{\"rules\": ['"_s));
        QCOMPARE(loadPricingRules(prod, QDate(2026, 12, 14)), PricingRules::defaults(QDate(2026, 12, 14)));
    }
};

QTEST_GUILESS_MAIN(TestPricingRules)
#include "tst_pricingrules.moc"
