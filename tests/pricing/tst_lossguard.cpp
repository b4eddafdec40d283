// The loss guard of the check: a price below what the product costs (its
// kept source price converted, with shipping) plus the rule's minimum
// profit, after fees, is a problem in words; products without a kept cost
// are not judged.

#include "backoffice/prepublishcheck.h"
#include "pricing/pricingrules.h"
#include "pricing/sourceprice.h"
#include "productlist/productlist.h"
#include "storage/queries.h"
#include "support/officefixture.h"

#include <QTest>

using namespace velmora;
using namespace Qt::StringLiterals;

namespace {

// Two tiers of one price, as the check wants them.
QString tiers(const QString& first, const QString& second) {
    // Builds one option named "" with tiers 1–9 and 10–99 at 7 days. first and second go into the
    // JSON as bare numbers, so they must be numeric text.
    return u"{\"\":[{\"min\":1,\"max\":9,\"pri\":"_s + first + u",\"days\":7},{\"min\":10,\"max\":99,\"pri\":"_s +
           second + u",\"days\":7}]}"_s;
}

// "FROM:MULTIPLIER:ADDITION:ENDING:MINIMUM:SHIPPING:FEES:MINPROFIT"
PriceRule ruleOf(const QString& text) {
    // Needs all eight fields, because f[7] is read unchecked. The ending name must be one
    // endingFromName knows, because its result is dereferenced.
    const QStringList f = text.split(u':');
    return PriceRule{f[0].toDouble(), f[1].toDouble(), f[2].toDouble(), *endingFromName(f[3]),
                     f[4].toDouble(), f[5].toDouble(),  f[6].toDouble(), f[7].toDouble()};
}

} // namespace

class TestLossGuard : public QObject {
    Q_OBJECT

private:
    // A new fixture is made in init and dropped in cleanup, so each row starts from the same
    // products and no saved rules.
    std::unique_ptr<test::OfficeFixture> f;

private Q_SLOTS:
    void init() {
        f = std::make_unique<test::OfficeFixture>();
        QVERIFY(f->setUp());
    }
    void cleanup() { f.reset(); }

    // The source costs 100 yuan a piece at 0.14: 14 dollars.
    void problems_data() {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("categoryRule"); // the rule of the product's category path; empty: none
        QTest::addColumn<QString>("currency");     // empty: no kept source price
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("problem");      // empty: passes
        // Multiplier 1, nothing added, no ending, minimum, shipping, fees or minimum profit: the
        // price is judged against the bare cost of 14.
        const QString plain = u"0:1:0:none:0:0:0:0"_s;
        // The cost 14 plus profit 1 is 15, which equals both tiers, so a price exactly at the
        // floor passes.
        QTest::newRow("cost and minimum profit kept")
            << u"0:1:0:none:0:0:0:1"_s << QString() << u"CNY"_s << tiers(u"15"_s, u"15"_s) << QString();
        // 13.5 is below the cost of 14. The second tier at 15 passes, so only the first is named.
        QTest::newRow("below cost") << plain << QString() << u"CNY"_s << tiers(u"13.5"_s, u"15"_s)
                                    << u"价格第1个区间的售价13.5美元低于成本14美元"_s;
        // The floor is 14 + 2 = 16. The first tier at 16.5 passes and the second at 15 fails.
        QTest::newRow("below the minimum profit")
            << u"0:1:0:none:0:0:0:2"_s << QString() << u"CNY"_s << tiers(u"16.5"_s, u"15"_s)
            << u"价格第2个区间的售价15美元低于成本14美元加最低利润2美元"_s;
        // The floor is (14 + 1) ÷ (1 − 10%) = 16.67. The first tier at 16 fails and the second at
        // 17 passes.
        QTest::newRow("fees count") << u"0:1:0:none:0:0:10:1"_s << QString() << u"CNY"_s << tiers(u"16"_s, u"17"_s)
                                    << u"价格第1个区间的售价16美元低于成本14美元加最低利润1美元（含手续费10%至少16.67美元）"_s;
        // Shipping raises the cost to 14 + 1.5 = 15.5. Both tiers at 15 are below it, so the text
        // names the first and counts 2.
        QTest::newRow("shipping counts") << u"0:1:0:none:0:1.5:0:0"_s << QString() << u"CNY"_s
                                         << tiers(u"15"_s, u"15"_s)
                                         << u"价格第1个区间的售价15美元低于成本15.5美元，共2个区间低于成本"_s;
        // The category rule's minimum profit of 5 replaces the account rule's 0. The floor is 19,
        // so 18 fails and 20 passes.
        QTest::newRow("the category's rules") << plain << u"0:1:0:none:0:0:0:5"_s << u"CNY"_s
                                              << tiers(u"18"_s, u"20"_s)
                                              << u"价格第1个区间的售价18美元低于成本14美元加最低利润5美元"_s;
        // Without a kept source price there is no cost to judge, so even a price of 1 is no
        // problem.
        QTest::newRow("no kept source price") << plain << QString() << QString() << tiers(u"1"_s, u"1"_s) << QString();
        // XAU has no rate in the defaults, so the cost cannot be converted and the product is not
        // judged.
        QTest::newRow("no rate for the currency")
            << plain << QString() << u"XAU"_s << tiers(u"1"_s, u"1"_s) << QString();
    }
    void problems() {
        QFETCH(QString, rule);
        QFETCH(QString, categoryRule);
        QFETCH(QString, currency);
        QFETCH(QString, price);
        QFETCH(QString, problem);
        Session& session = *f->session;
        Database& prod = session.prodConn;
        const qint64 dress = f->idOf(u"Women Summer Floral"_s);
        QVERIFY(dress > 0);
        QVERIFY(prod.exec(u"update prod set price = ? where id = ?"_s, {price, dress}));
        ProductList(session).refreshBasedic();

        PricingRules rules = PricingRules::defaults(QDate(2026, 12, 14));
        rules.rules = {ruleOf(rule)};
        if (!categoryRule.isEmpty()) {
            // The category path comes from the session's category cache, keyed by the product's
            // cate. Its first step becomes the category rule's prefix.
            const QString path = session.cateCache.text(productById(prod, dress).text(u"cate"_s));
            QVERIFY(path.contains(u" >> "_s));
            rules.categories = {CategoryRules{path.section(u" >> "_s, 0, 0), {ruleOf(categoryRule)}}};
        }
        QVERIFY(savePricingRules(prod, rules));
        // 100 yuan in both tiers at the default 0.14 gives the cost of 14 that every row is worked
        // from.
        if (!currency.isEmpty())
            QVERIFY(keepSourcePrice(prod, dress, SourcePrice{currency, tiers(u"100"_s, u"100"_s)}));

        const QList<ProductCheck> checks = checkProducts(session, {dress});
        QCOMPARE(checks.size(), 1);
        // All of a product's findings are expected in one problem string, or none.
        QCOMPARE(checks.first().problems, problem.isEmpty() ? QStringList() : QStringList{problem});
    }
};

QTEST_GUILESS_MAIN(TestLossGuard)
#include "tst_lossguard.moc"
