// Following the source: products collected from the sandbox's Taobao pages,
// whose pages then move (price up and down, out of stock, gone), read again;
// the list of changes, the readings kept, the gone mark in the grid, the
// re-price from the new cost and its undo.

#include "batch/batchundo.h"
#include "collect/sourcerefresh.h"
#include "pricing/pricingrules.h"
#include "storage/queries.h"
#include "support/collecteditems.h"

#include <QDate>
#include <QTest>

using namespace velmora;
using namespace velmora::sandbox;
using namespace Qt::StringLiterals;

namespace {

// Taobao products whose page shows one price: 10 + id yuan and 50 cents.
const QList<int> items = {3, 7, 11, 15, 19, 23};

} // namespace

class TestSourceRefresh : public QObject {
    Q_OBJECT

private:
    test::CollectFixture fx_;
    QList<qint64> ids_; // the products of items, in order

    QString column(qint64 id, const QString& name) {
        return productById(fx_.session->prodConn, id).text(name);
    }
    // The first tier's price.
    QString price(qint64 id) {
        const Dict table = json::parseDict(column(id, u"price"_s));
        return table.valueAt(0).toList().items().front().toDict().text(u"pri"_s);
    }
    QString kept(qint64 id, const QString& what) {
        return fx_.session->prodConn.query(u"select "_s + what + u" from sourcestate where prodid=?"_s, {id}).text(what);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(fx_.setUp());
        PricingRules rules = PricingRules::defaults(QDate::currentDate());
        rules.setRate(u"CNY"_s, 0.14, QDate::currentDate());
        rules.rules = {PriceRule{0, 2, 0, PriceEnding::None, 0}};
        QVERIFY(savePricingRules(fx_.session->prodConn, rules));

        ids_ = test::collectTaobaoItems(fx_, items);
        QCOMPARE(ids_.size(), items.size());
        QCOMPARE(price(ids_[0]), u"3.78"_s); // 13.5 yuan × 0.14 × 2
        QCOMPARE(price(ids_[1]), u"4.9"_s);
    }

    void siteFromAddress_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("sites");
        QTest::newRow("taobao item") << u"https://item.taobao.com/item.htm?id=520013358842"_s
                                     << QStringList{u"taobao"_s, u"tmall"_s};
        QTest::newRow("tmall item, named by its host")
            << u"https://detail.tmall.com/item.htm?spm=a&id=520013358842"_s << QStringList{u"tmall"_s, u"taobao"_s};
        QTest::newRow("ebay") << u"https://www.ebay.com/itm/123456789"_s << QStringList{u"ebay"_s};
        QTest::newRow("dhgate") << u"https://www.dhgate.com/product/a-b/123456.html"_s << QStringList{u"dhgate"_s};
        QTest::newRow("no site") << u"https://shop.example/p/1"_s << QStringList();
    }

    void siteFromAddress() {
        QFETCH(QString, address);
        QFETCH(QStringList, sites);
        QCOMPARE(sitesOfAddress(fx_.session->siteDefs, address), sites);
    }

    // Rose, fell, sold out, gone two ways, unchanged: listed, kept, marked;
    // then priced anew from the new cost, and the re-price undone.
    void changesListedRepricedAndUndone() {
        fx_.sandbox.setMarketItem(Host::Taobao, 3, MarketItem{16.2, -1, 0});
        fx_.sandbox.setMarketItem(Host::Taobao, 7, MarketItem{14, -1, 0});
        fx_.sandbox.setMarketItem(Host::Taobao, 11, MarketItem{0, 0, 0});
        fx_.sandbox.setMarketItem(Host::Taobao, 15, MarketItem{0, -1, 404});
        fx_.sandbox.setMarketItem(Host::Taobao, 19, MarketItem{0, -1, 200});
        fx_.sandbox.setMarketItem(Host::Taobao, 23, MarketItem{0, 5, 0});
        CommandContext cx = fx_.context();
        const SourceReading reading = readSources(cx, ids_);
        const auto id = [this](int n) -> QString { return u"产品"_s + QString::number(ids_[n]) + u"："_s; };
        QCOMPARE(sourceReadingLines(reading),
                 (QStringList{u"已读取6个产品的货源：涨价1个，降价1个，缺货1个，已下架2个。"_s,
                              id(0) + u"采集价格上涨20%（13.5 → 16.2 CNY）"_s,
                              id(1) + u"采集价格下降20%（17.5 → 14 CNY）"_s,
                              id(2) + u"货源缺货"_s,
                              id(3) + u"货源已下架（HTTP 404）"_s,
                              id(4) + u"货源已下架（页面上没有该产品）"_s}));
        QVERIFY(reading.stored);

        // Stock where the page shows it, unknown (empty) where it does not.
        QCOMPARE(kept(ids_[2], u"stock"_s), u"0"_s);
        QCOMPARE(kept(ids_[5], u"stock"_s), u"5"_s);
        QCOMPARE(kept(ids_[0], u"stock"_s), QString());
        QCOMPARE(kept(ids_[0], u"state"_s), u"available"_s);
        QCOMPARE(kept(ids_[2], u"state"_s), u"soldout"_s);
        QCOMPARE(kept(ids_[3], u"state"_s), u"gone"_s);
        QCOMPARE(kept(ids_[0], u"checked"_s), QDate::currentDate().toString(Qt::ISODate));
        QCOMPARE(column(ids_[3], u"err"_s), u"货源已下架"_s);
        QCOMPARE(column(ids_[4], u"err"_s), u"货源已下架"_s);
        QCOMPARE(column(ids_[0], u"err"_s), QString());
        // Reading changes no price.
        QCOMPARE(price(ids_[0]), u"3.78"_s);

        QCOMPARE(priceChangeCount(reading), 2);
        const RepriceResult repriced = repriceFromSources(cx, reading);
        QVERIFY(repriced.applied);
        QCOMPARE(repriced.repriced, 2);
        QCOMPARE(price(ids_[0]), u"4.54"_s); // 16.2 × 0.14 × 2
        QCOMPARE(price(ids_[1]), u"3.92"_s); // 14 × 0.14 × 2
        QCOMPARE(price(ids_[2]), u"6.02"_s); // untouched: 21.5 × 0.14 × 2

        fx_.interaction.answers.enqueue(Interaction::Answer::Ok);
        QVERIFY(undoLastBatch(cx).applied);
        QCOMPARE(price(ids_[0]), u"3.78"_s);
        QCOMPARE(price(ids_[1]), u"4.9"_s);

        // Read again: the kept source price is the new one and the sold-out
        // and gone sources were listed already; a source back drops its mark.
        fx_.sandbox.setMarketItem(Host::Taobao, 15, MarketItem{});
        const SourceReading again = readSources(cx, ids_);
        QCOMPARE(sourceReadingLines(again), QStringList{u"已读取6个产品的货源：没有变化。"_s});
        QCOMPARE(column(ids_[3], u"err"_s), QString());
        QCOMPARE(column(ids_[4], u"err"_s), u"货源已下架"_s);
        for (int item : items) fx_.sandbox.setMarketItem(Host::Taobao, item, MarketItem{});
    }

    // A source that cannot be read is named with its reason and nothing of
    // it is kept; the others are read.
    void unreadableSourcesNamed_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no address") << QString() << u"没有记录货源网址"_s;
        QTest::newRow("no site's address") << u"https://shop.example/p/1"_s << u"货源网址不属于任何可采集的网站"_s;
        QTest::newRow("captcha") << u"TAOBAO/item.htm?id=9001"_s << u"货源网站要求验证，未能读取"_s;
        QTest::newRow("empty page") << u"TAOBAO/item.htm?id=9000"_s << u"货源页面是空的"_s;
        QTest::newRow("nobody answers") << u"http://127.0.0.1:1/item.htm?id=5"_s << u"连接被拒绝"_s;
    }

    void unreadableSourcesNamed() {
        QFETCH(QString, address);
        QFETCH(QString, reason);
        const qint64 id = ids_[5];
        const QString before = column(id, u"url"_s);
        QString url = address;
        url.replace(u"TAOBAO"_s, fx_.sandbox.baseUrl(Host::Taobao));
        QVERIFY(fx_.session->prodConn.exec(u"update prod set url=? where id=?"_s, {url, id}));
        QVERIFY(fx_.session->prodConn.exec(u"delete from sourcestate where prodid=?"_s, {id}));
        CommandContext cx = fx_.context();
        const SourceReading reading = readSources(cx, {ids_[0], id});
        QVERIFY(fx_.session->prodConn.exec(u"update prod set url=? where id=?"_s, {before, id}));
        QCOMPARE(reading.read, 1);
        QCOMPARE(reading.failures.size(), 1);
        QCOMPARE(reading.failures[0].id, id);
        QCOMPARE(reading.failures[0].reason, reason);
        QCOMPARE(sourceFailureText(reading.failures[0]),
                 u"产品"_s + QString::number(id) + u"：无法读取货源（"_s + reason + u"）"_s);
        QCOMPARE(sourceReadingSummary(reading).right(8), u"；1个读取失败。"_s);
        QCOMPARE(kept(id, u"state"_s), QString());
    }

    // A site read in the browser: a served page without the product may be
    // one whose scripts did not run, so it is not taken for a gone source.
    void browserSiteNotTakenForGone() {
        const Dict sites = fx_.session->siteDefs;
        for (const QString& site : {u"taobao"_s, u"tmall"_s}) {
            Dict record = fx_.session->siteDefs.value(site).toDict();
            record.set(u"collectMode"_s, u"browser"_s);
            fx_.session->siteDefs.set(site, record);
        }
        fx_.sandbox.setMarketItem(Host::Taobao, 19, MarketItem{0, -1, 200});
        CommandContext cx = fx_.context();
        const SourceReading reading = readSources(cx, {ids_[4]});
        fx_.session->siteDefs = sites;
        fx_.sandbox.setMarketItem(Host::Taobao, 19, MarketItem{});
        QCOMPARE(reading.gone, 0);
        QCOMPARE(sourceReadingLines(reading),
                 (QStringList{u"已读取0个产品的货源：没有变化；1个读取失败。"_s,
                              u"产品"_s + QString::number(ids_[4]) +
                                  u"：无法读取货源（该网站的页面须在浏览器中读取，跟踪货源只读取网页）"_s}));
    }
};

QTEST_GUILESS_MAIN(TestSourceRefresh)
#include "tst_sourcerefresh.moc"
