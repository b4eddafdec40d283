// Products collected twice: the source item read from every address form,
// and the collection run that skips what the account already holds.

#include "collect/collectmessages.h"
#include "collect/collectrun.h"
#include "collect/sourcekey.h"
#include "storage/queries.h"
#include "support/collectfixture.h"
#include "support/recordingpictures.h"

#include <QTest>

using namespace velmora;
using namespace Qt::StringLiterals;
using sandbox::Host;

// Each test except sourceItem gets a fresh fixture from init and loses it in cleanup, so product
// counts in one test are never affected by another test's runs.
class TestCollectDuplicates : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::CollectFixture> fx;

    // Runs one collection and returns its counts. The again flag is the third field of
    // CollectRequest, and sameStoreTwice shows that with it set, products the account already
    // holds are saved once more instead of skipped.
    CollectResult collect(const QString& site, const QString& urls, bool again = false) {
        CommandContext cx = fx->context();
        test::RecordingPictures pictures;
        // The hooks keep only a raw pointer to the finisher, so the unique_ptr must stay alive
        // until collectProducts returns, which it does by being a local of this call.
        const std::unique_ptr<ProductFinisher> finisher = makeProductFinisher();
        CollectHooks hooks;
        hooks.storePicture = pictures.hook();
        hooks.finisher = finisher.get();
        // Messages from earlier runs are dropped first, so checks on shown.size() and on its first
        // and last entries see only this run's messages.
        fx->interaction.shown.clear();
        return collectProducts(cx, CollectRequest{site, urls, again}, hooks);
    }
    // Counts every product in the product store with an empty filter. The tests compare
    // differences of this count, not absolute values.
    qint64 products() { return countProducts(fx->session->prodConn, ProductFilter()); }

private Q_SLOTS:
    void sourceItem_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("key");
        // Each row maps an address form to the key collected products are matched on. The tmall
        // row puts spm before id and still yields the taobao key, so the id parameter is found
        // wherever it sits in the query.
        QTest::newRow("taobao") << u"https://item.taobao.com/item.htm?id=520013358842"_s << u"taobao:520013358842"_s;
        QTest::newRow("tmall, other parameters first")
            << u"https://detail.tmall.com/item.htm?spm=a220o.1000855&id=520013358842&skuId=4"_s
            << u"taobao:520013358842"_s;
        QTest::newRow("taobao mobile") << u"https://m.intl.taobao.com/detail/detail.html?id=520013358842"_s
                                       << u"taobao:520013358842"_s;
        QTest::newRow("aliexpress") << u"https://www.aliexpress.com/item/1005004455667788.html?spm=a2g0o"_s
                                    << u"aliexpress:1005004455667788"_s;
        QTest::newRow("aliexpress, store path")
            << u"http://aliexpress.com/item/Vintage-Pearl-Earrings/1005004455667788.html"_s
            << u"aliexpress:1005004455667788"_s;
        QTest::newRow("1688") << u"https://detail.1688.com/offer/615500231122.html?sk=consign"_s
                              << u"1688:615500231122"_s;
        QTest::newRow("alibaba") << u"https://www.alibaba.com/product-detail/Silk-Scarf-Women_1600123456789.html"_s
                                 << u"alibaba:1600123456789"_s;
        QTest::newRow("dhgate") << u"https://www.dhgate.com/product/women-ankle-boots/789456123.html#s1"_s
                                << u"dhgate:789456123"_s;
        QTest::newRow("ebay with a title") << u"https://www.ebay.com/itm/Men-Automatic-Watch/284512345678?hash=1"_s
                                           << u"ebay:284512345678"_s;
        QTest::newRow("ebay short") << u"https://ebay.com/itm/284512345678"_s << u"ebay:284512345678"_s;
        QTest::newRow("unknown form") << u"HTTPS://www.Example.com/Shop/Item-7/#photos"_s
                                      << u"example.com/shop/item-7"_s;
        // Whitespace-only input yields a null QString, not a key.
        QTest::newRow("empty") << u"  "_s << QString();
    }
    void sourceItem() {
        QFETCH(QString, address);
        QFETCH(QString, key);
        QCOMPARE(sourceItemKey(address), key);
    }

    void init() {
        // sourceItem only calls sourceItemKey and needs no store, so setup is skipped there.
        // cleanup then resets a null pointer, which does nothing.
        if (QByteArray(QTest::currentTestFunction()) == "sourceItem") return;
        fx = std::make_unique<test::CollectFixture>();
        QVERIFY(fx->setUp());
    }
    void cleanup() { fx.reset(); }

    void sameStoreTwice() {
        const QString store = fx->url(Host::Tmall, u"/category.htm?catId=1"_s);
        // Baseline count taken before any run, so the checks at the end measure only this test's
        // saves.
        const qint64 before = products();
        const CollectResult first = collect(u"tmall"_s, store);
        QVERIFY(first.saved > 0);
        QCOMPARE(first.skipped, 0);
        QCOMPARE(fx->interaction.shown.size(), 1);
        QVERIFY(fx->interaction.shown.constFirst().startsWith(messages::collectDone + u"\n共保存 "_s));

        // Same store, again left false: every product from the first run is already held and must
        // be skipped.
        const CollectResult second = collect(u"tmall"_s, store);
        QCOMPARE(second.saved, 0);
        QCOMPARE(second.skipped, first.saved);
        QVERIFY(second.done);
        QCOMPARE(fx->interaction.shown.size(), 1);
        // The skipped count is spliced into the message, so with first.saved = 3 the expected text
        // reads "已跳过3个…".
        QVERIFY(fx->interaction.shown.constFirst().startsWith(u"产品采集完成\n已跳过"_s + QString::number(first.saved) +
                                                              u"个账户中已有的产品。\n共保存 0 个产品"_s));
        QCOMPARE(products(), before + first.saved);

        // Collected again on purpose.
        const CollectResult again = collect(u"tmall"_s, store, true);
        QCOMPARE(again.saved, first.saved);
        // With again set, the products are written a second time, so the store holds twice
        // first.saved beyond the baseline.
        QCOMPARE(products(), before + 2 * first.saved);
    }

    void sameItemByTwoAddresses() {
        // Item 101 is saved here so the next run finds it already held.
        QCOMPARE(collect(u"tmall"_s, fx->url(Host::Tmall, u"/item.htm?id=101"_s)).saved, 1);
        const qint64 before = products();
        // Two lines joined with CRLF. The first is item 101 again, reached through extra spm and
        // fragment parts, and is skipped by its source key. Item 102 is new and is saved, giving
        // one skip and one save.
        const CollectResult second =
            collect(u"tmall"_s, fx->url(Host::Tmall, u"/item.htm?spm=shop.1&id=101#detail"_s) + u"\r\n"_s +
                                    fx->url(Host::Tmall, u"/item.htm?id=102"_s));
        QCOMPARE(second.skipped, 1);
        QCOMPARE(second.saved, 1);
        QVERIFY(fx->interaction.shown.constLast().startsWith(u"产品采集完成\n已跳过1个账户中已有的产品。\n共保存 1 个产品"_s));
        QCOMPARE(products(), before + 1);
    }
};

QTEST_GUILESS_MAIN(TestCollectDuplicates)
#include "tst_collectduplicates.moc"
