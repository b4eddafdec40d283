// Collected prices through the sandbox: each collector names the currency
// of its marketplace's prices, the run keeps the price as collected beside
// the product and prices the product by the account's rules.
#include "backoffice/category.h"
#include "collect/alibabacollector.h"
#include "collect/collectrun.h"
#include "collect/ebaycollector.h"
#include "collect/pagedata.h"
#include "pricing/pricingrules.h"
#include "pricing/sourceprice.h"
#include "storage/queries.h"
#include "support/collectfixture.h"
#include "support/recordingpictures.h"

#include <QTest>

using namespace velmora;
using namespace velmora::sandbox;
using namespace Qt::StringLiterals;

namespace {

// Every "pri" of a price table, in order.
QStringList prices(const QString& table) {
    // Walks the options in the parsed dict's order and appends every tier's "pri" text to one flat
    // list, so a table with several options yields all their tiers one after another.
    QStringList found;
    const Dict parsed = json::parseDict(table);
    for (qsizetype i = 0; i < parsed.count(); ++i)
        for (const Value& tier : parsed.valueAt(i).toList().items())
            found.append(tier.toDict().text(u"pri"_s));
    return found;
}

} // namespace

// Every slot works on the one fixture fx_, which is set up once in initTestCase. Products saved by
// one test stay in the product connection for later tests, and init only clears the messages
// shown.
class TestCollectPricing : public QObject {
    Q_OBJECT

private:
    // Shared by every test function, so any change a test makes to the product database must be
    // undone before that test returns.
    test::CollectFixture fx_;

    // Runs collectProducts for one URL through the full collect path and returns the ids reported
    // to productSaved, in the order they were saved. It has a recording picture hook and a
    // NormalizingFinisher. The list is empty when no product is saved.
    QList<qint64> collect(const QString& site, Host host, const QString& path) {
        CommandContext cx = fx_.context();
        test::RecordingPictures pictures;
        NormalizingFinisher finisher;
        QList<qint64> ids;
        CollectHooks hooks;
        hooks.storePicture = pictures.hook();
        hooks.finisher = &finisher;
        // The lambda holds ids by reference, so the hooks must not be used after this function
        // returns.
        hooks.productSaved = [&](qint64 id, const Dict&) { ids.append(id); };
        collectProducts(cx, CollectRequest{site, fx_.url(host, path), true}, hooks);
        return ids;
    }

private Q_SLOTS:
    // A failed QVERIFY here stops every test in the class, since none can run without the fixture.
    void initTestCase() { QVERIFY(fx_.setUp()); }
    // Clears the shown messages so each test sees only the ones it caused.
    void init() { fx_.interaction.shown.clear(); }

    // When onCollect is false, the saved price equals the source table unchanged (the taobao row).
    // When it is true, the price is the rule applied to the converted source.
    void collectedPricesArePriced_data() {
        QTest::addColumn<QString>("site");
        QTest::addColumn<int>("host");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("onCollect");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QStringList>("source");
        QTest::addColumn<QStringList>("priced");
        // 88 yuan × 0.14 = 12.32 → ×1.8 + 1 = 23.18 → 23.99.
        QTest::newRow("tmall, yuan") << u"tmall"_s << int(Host::Tmall) << u"/item.htm?id=4"_s << true
                                     << u"CNY"_s << QStringList{u"88"_s} << QStringList{u"23.99"_s};
        // 3.20 dollars → ×1.8 + 1 = 6.76 → 6.99.
        QTest::newRow("dhgate, dollars") << u"dhgate"_s << int(Host::Dhgate)
                                         << u"/product/velmora-phone-case/1.html"_s << true << u"USD"_s
                                         << QStringList{u"3.2"_s} << QStringList{u"6.99"_s};
        // Each colour at its own SKU price.
        QTest::newRow("taobao, not priced when collected")
            << u"taobao"_s << int(Host::Taobao) << u"/item.htm?id=1"_s << false << u"CNY"_s
            << QStringList{u"149"_s, u"154"_s, u"159"_s} << QStringList{u"149"_s, u"154"_s, u"159"_s};
    }
    void collectedPricesArePriced() {
        QFETCH(QString, site);
        QFETCH(int, host);
        QFETCH(QString, path);
        QFETCH(bool, onCollect);
        QFETCH(QString, currency);
        QFETCH(QStringList, source);
        QFETCH(QStringList, priced);
        Database& prod = fx_.session->prodConn;
        // The defaults supply the rates (0.14 for CNY) that the worked numbers use. Only their
        // rules are replaced, by a single rule from 0: multiply by 1.8, add 1, end in .99, no
        // minimum.
        PricingRules rules = PricingRules::defaults(QDate(2026, 12, 14));
        rules.rules = {PriceRule{0, 1.8, 1, PriceEnding::Cents99, 0}};
        rules.onCollect = onCollect;
        QVERIFY(savePricingRules(prod, rules));

        const QList<qint64> ids = collect(site, Host(host), path);
        QCOMPARE(ids.size(), 1);
        // The price column holds the priced table, while the kept source price holds the table as
        // collected and its currency. Both are read back from the same saved product.
        QCOMPARE(prices(productById(prod, ids[0]).text(u"price"_s)), priced);
        const SourcePrice kept = keptSourcePrices(prod, ids).value(ids[0]);
        QCOMPARE(kept.currency, currency);
        QCOMPARE(prices(kept.table), source);
    }

    // A collected product is priced by the rules of its category path.
    void collectedByItsCategoryRules() {
        Database& prod = fx_.session->prodConn;
        PricingRules rules = PricingRules::defaults(QDate(2026, 12, 14));
        rules.rules = {PriceRule{0, 1.8, 1, PriceEnding::Cents99, 0}};
        QVERIFY(savePricingRules(prod, rules));
        // The first collection only serves to learn the category of the product this page yields.
        const QList<qint64> first = collect(u"tmall"_s, Host::Tmall, u"/item.htm?id=4"_s);
        QCOMPARE(first.size(), 1);
        Dict names;
        Dict values;
        // getCateInfo fills names and values as out-parameters and returns the product's category
        // path with " >> " between steps. The test needs at least two steps so that a proper
        // prefix exists.
        const QString path = getCateInfo(fx_.session->dataConn, productById(prod, first[0]).text(u"cate"_s), names, values);
        QVERIFY2(path.contains(u" >> "_s), qPrintable(path));
        // section(" >> ", 0, 0) keeps the first step only, e.g. "A >> B" gives "A". The category
        // rule (×3, nothing added) therefore matches the product's longer path as a prefix.
        rules.categories = {CategoryRules{path.section(u" >> "_s, 0, 0), {PriceRule{0, 3, 0, PriceEnding::Cents99, 0}}}};
        QVERIFY(savePricingRules(prod, rules));
        // 88 yuan × 0.14 = 12.32 → × 3 = 36.96 → 36.99.
        const QList<qint64> again = collect(u"tmall"_s, Host::Tmall, u"/item.htm?id=4"_s);
        QCOMPARE(again.size(), 1);
        QCOMPARE(prices(productById(prod, again[0]).text(u"price"_s)), QStringList{u"36.99"_s});
    }

    // The currency each collector names for its pages' prices.
    void currencyOfThePage_data() {
        QTest::addColumn<QString>("site");
        QTest::addColumn<int>("host");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("currency");
        // The same collector names different currencies for different pages of one marketplace.
        QTest::newRow("aliexpress, dollar amounts") << u"aliexpress"_s << int(Host::AliExpress)
                                                    << u"/en/item/1.html"_s << u"USD"_s;
        QTest::newRow("aliexpress, euro amounts") << u"aliexpress"_s << int(Host::AliExpress)
                                                  << u"/fr/item/3.html"_s << u"EUR"_s;
        QTest::newRow("alibaba, yuan") << u"alibaba"_s << int(Host::Alibaba)
                                       << u"/item/5.html"_s << u"CNY"_s;
        QTest::newRow("ebay, dollars") << u"ebay"_s << int(Host::Ebay) << u"/itm/5"_s << u"USD"_s;
    }
    // Calls the collectors directly rather than through collectProducts. eBay has its own
    // collector, and every other site here goes through AlibabaCollector with its site name.
    void currencyOfThePage() {
        QFETCH(QString, site);
        QFETCH(int, host);
        QFETCH(QString, path);
        QFETCH(QString, currency);
        CommandContext cx = fx_.context();
        test::RecordingPictures pictures;
        Dict item{{u"url"_s, fx_.url(Host(host), path)}};
        if (site == u"ebay"_s)
            EbayCollector(cx, pictures.hook()).getProduct(item);
        else
            AlibabaCollector(site, cx, pictures.hook()).getProduct(item);
        // A non-empty price makes sure the currency is checked on a page whose price was actually
        // read. The item is printed as JSON on failure.
        QVERIFY2(!item.text(u"price"_s).isEmpty(), qPrintable(json::toJson(item)));
        QCOMPARE(item.text(u"currency"_s), currency);
        // itemCurrency must agree with the currency the collector wrote into the item.
        QCOMPARE(itemCurrency(item), currency);
    }

    // AliExpress page data: which currency the prices taken are in.
    void pageDataCurrency_data() {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("currency");
        // Each row sets the page's currency to EUR, then varies which price field is present.
        // skuCalPrice is taken as USD whatever the page says. skuMultiCurrencyCalPrice takes the
        // page's currency. An amount's own currency wins. A formatted price is judged by its sign
        // and falls back to the page's currency for an unknown sign. No price at all gives an
        // empty currency.
        const QString page = u"\"commonModule\":{\"currencyCode\":\"EUR\"},"_s;
        QTest::newRow("marketplace's own price, page in euros")
            << page + u"\"skuModule\":{\"skuPriceList\":[{\"skuVal\":{\"skuCalPrice\":\"12.50\"}}]}"_s << u"USD"_s;
        QTest::newRow("visitor's-currency price")
            << page + u"\"skuModule\":{\"skuPriceList\":[{\"skuVal\":{\"skuMultiCurrencyCalPrice\":\"11.20\"}}]}"_s
            << u"EUR"_s;
        QTest::newRow("amount naming its currency")
            << page + u"\"skuModule\":{\"skuPriceList\":[{\"skuVal\":{\"skuAmount\":{\"currency\":\"GBP\",\"value\":9}}}]}"_s
            << u"GBP"_s;
        QTest::newRow("formatted roubles")
            << page + u"\"priceModule\":{\"formatedPrice\":\"1 234,50 руб.\"}"_s << u"RUB"_s;
        QTest::newRow("sign of no known currency") << page + u"\"priceModule\":{\"formatedPrice\":\"¥ 80\"}"_s
                                                  << u"EUR"_s;
        QTest::newRow("no price") << page << QString();
    }
    void pageDataCurrency() {
        QFETCH(QString, data);
        QFETCH(QString, currency);
        // The second argument is the pattern that finds where the runParams object begins, with or
        // without "window." and with any whitespace around "=".
        const PageData page(u"<script>window.runParams = {\"data\":{"_s + data + u"}};</script>"_s,
                            u"((?:window\\.)?runParams\\s*=\\s*\\{)"_s);
        // Ensures the pattern matched, so the "no price" row checks priceCurrency on parsed data,
        // not on an empty page.
        QVERIFY(!page.isEmpty());
        QCOMPARE(page.priceCurrency(), currency);
    }

    void itemWithoutCurrencyIsInDollars() {
        // An item with no currency key is taken as USD, and a given code is trimmed and
        // uppercased, so " eur " becomes "EUR".
        QCOMPARE(itemCurrency(Dict{{u"url"_s, u"x"_s}}), u"USD"_s);
        QCOMPARE(itemCurrency(Dict{{u"currency"_s, u" eur "_s}}), u"EUR"_s);
    }

    // A source price that cannot be written takes its product with it: the
    // product is not saved, and the reason names the file.
    void unkeptSourcePriceSavesNoProduct() {
        Database& prod = fx_.session->prodConn;
        const qint64 before = countProducts(prod, ProductFilter());
        // The table is created if it does not exist yet, so that the trigger below can be attached
        // to it.
        QVERIFY(
            prod.exec(u"create table if not exists sourceprice (prodid integer primary key, currency text, "
                      "price text)"_s));
        // The trigger aborts every insert into sourceprice, so any attempt to keep a source price
        // fails inside SQLite.
        QVERIFY(prod.exec(
            u"create trigger refuse before insert on sourceprice begin select raise(abort, 'refused'); "
            "end"_s));
        QString failure;
        QVERIFY(!keepSourcePrice(prod, 1, SourcePrice{u"CNY"_s, u"{}"_s}, &failure));
        // The failure text must start with the fixed message prefix followed by the product file's
        // path.
        QVERIFY2(failure.startsWith(u"无法保存到数据文件："_s + prod.path()), qPrintable(failure));
        const QList<qint64> ids = collect(u"tmall"_s, Host::Tmall, u"/item.htm?id=4"_s);
        // The trigger is dropped before the checks below. A failed QVERIFY returns at once, and
        // the shared fixture would otherwise refuse source prices in every later test.
        QVERIFY(prod.exec(u"drop trigger refuse"_s));
        QVERIFY(ids.isEmpty());
        // The product count is unchanged, so the product was not saved at all, not even without
        // its source price.
        QCOMPARE(countProducts(prod, ProductFilter()), before);
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestCollectPricing)
#include "tst_collectpricing.moc"
