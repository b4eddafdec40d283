// What a collection run tells of each address: mixed runs of good and
// failing addresses, side requests that fail, walls on served pages and
// pictures beyond what a product's picture list holds.

#include "collect/collectrun.h"
#include "common/charset.h"
#include "common/http.h"
#include "common/network.h"
#include "storage/queries.h"
#include "storage/records.h"
#include "support/collectfixture.h"
#include "support/recordingpictures.h"
#include "support/testdata.h"

#include <QTest>

using namespace velmora;
using namespace Qt::StringLiterals;
using sandbox::Host;

// Unlike the duplicates test, one fixture serves all tests: it is set up once in initTestCase, and
// init only clears shown messages, sandbox request records and the wait limit, so products pile up
// across tests.
class TestCollectOutcomes : public QObject {
    Q_OBJECT

private:
    // Shared store and sandbox for every test in the class. Its setUp result is checked only in
    // initTestCase.
    test::CollectFixture fx_;

    // "{taobao}", "{aliexpress}", "{dhgate}" and "{main}" stand for the sandbox's hosts.
    QString expand(QString text) const {
        text.replace(u"{taobao}"_s, fx_.sandbox.baseUrl(Host::Taobao));
        text.replace(u"{aliexpress}"_s, fx_.sandbox.baseUrl(Host::AliExpress));
        text.replace(u"{dhgate}"_s, fx_.sandbox.baseUrl(Host::Dhgate));
        text.replace(u"{main}"_s, fx_.sandbox.baseUrl(Host::Main));
        return text;
    }

    // Pairs the run's counts with the ids reported by the productSaved hook, in the order the hook
    // reported them.
    struct Run {
        CollectResult result;
        QList<qint64> ids;
    };

    // The again flag is always true, so products left by earlier tests never turn into skips here.
    // oneProductPerSourceItem shows that a second form of one item within the same run is still
    // skipped. An empty pictures fetcher falls back to the recording hook.
    Run collect(const QString& site, const QStringList& lines, CollectMode mode = CollectMode::SiteDefault,
                PictureFetcher pictures = {}) {
        CommandContext cx = fx_.context();
        test::RecordingPictures recording;
        NormalizingFinisher finisher;
        Run run;
        CollectHooks hooks;
        hooks.storePicture = pictures ? std::move(pictures) : recording.hook();
        hooks.finisher = &finisher;
        // The lambda captures the local run by reference. This is only valid because
        // collectProducts finishes before collect returns.
        hooks.productSaved = [&](qint64 id, const Dict&) { run.ids.append(id); };
        QStringList expanded;
        for (const QString& line : lines)
            expanded.append(expand(line));
        // Lines are joined with CRLF, as in a multi-line input field. Outcomes number these lines
        // from 1, blank ones included, as the malformed-line row and listPageExpands show.
        CollectRequest request{site, expanded.join(u"\r\n"_s), true, mode};
        run.result = collectProducts(cx, request, hooks);
        return run;
    }

    // Flattens failures to "address<TAB>reason" in result order, so one QCOMPARE checks both the
    // addresses and the reasons.
    static QStringList failureLines(const CollectResult& result) {
        QStringList lines;
        for (const CollectFailure& failure : result.failures)
            lines.append(failure.address + u'\t' + failure.reason);
        return lines;
    }

    // When the id matches no single row, for example 0 from run.ids.value(0) on an empty list, the
    // placeholder makes the failed comparison show a readable value.
    QString errColumn(qint64 id) {
        RecordSet row = productById(fx_.session->prodConn, id);
        return row.count() == 1 ? row.text(u"err"_s) : u"(no product)"_s;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(fx_.setUp()); }

    void init() {
        fx_.interaction.shown.clear();
        fx_.sandbox.clearRecords();
        // Wait limit 0 for most tests. mixedRuns raises it to 1 so that the slow fixture can time
        // out.
        fx_.session->network.setLongestWaitSeconds(0);
    }

    // Good addresses beside failing ones: each failing address named with
    // the failure of its own page, the good ones saved.
    void mixedRuns_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("saved");
        QTest::addColumn<QStringList>("failures");
        const QString good = u"{taobao}/item.htm?id=4"_s;
        QTest::newRow("good + 404 product")
            << QStringList{good, u"{taobao}/item.htm?id=1001"_s} << 1
            << QStringList{u"{taobao}/item.htm?id=1001\t网址不存在（HTTP 404）"_s};
        QTest::newRow("good + 404 list page") << QStringList{good, u"{taobao}/nope.htm"_s} << 1
                                              << QStringList{u"{taobao}/nope.htm\t网址不存在（HTTP 404）"_s};
        QTest::newRow("good + empty list page") << QStringList{u"{taobao}/empty.htm"_s, good} << 1
                                                << QStringList{u"{taobao}/empty.htm\t页面中没有找到产品链接"_s};
        // The fixture stays silent for 3 seconds, longer than the 1-second wait set in mixedRuns,
        // so the line fails as a timeout.
        QTest::newRow("good + silent list page")
            << QStringList{good, u"{main}/fixtures/slow?seconds=3"_s} << 1
            << QStringList{u"{main}/fixtures/slow?seconds=3\t服务器没有应答（超时）"_s};
        // Port 1 on loopback has no listener, so the connection is refused at once without
        // waiting.
        QTest::newRow("good + refused") << QStringList{u"http://127.0.0.1:1/shop.htm"_s, good} << 1
                                        << QStringList{u"http://127.0.0.1:1/shop.htm\t连接被拒绝"_s};
        QTest::newRow("good + malformed line")
            << QStringList{good, u"not an address"_s, u"{taobao}/item.htm?id=5"_s} << 2
            << QStringList{u"not an address\t第2行不是正确的网址，已跳过（请输入单个产品页网址，或者店铺里的列表页网址）"_s};
        // Blank and whitespace-only lines are neither failures nor outcomes and never appear in
        // the summary.
        QTest::newRow("trailing blank line") << QStringList{good, QString()} << 1 << QStringList();
        QTest::newRow("blank lines between") << QStringList{QString(), good, u"  "_s, u"{taobao}/item.htm?id=5"_s}
                                             << 2 << QStringList();
    }

    void mixedRuns() {
        QFETCH(QStringList, lines);
        QFETCH(int, saved);
        QFETCH(QStringList, failures);
        // The silent server is waited for one second an attempt.
        fx_.session->network.setLongestWaitSeconds(1);
        const Run run = collect(u"taobao"_s, lines);
        QCOMPARE(run.result.saved, saved);
        QStringList expected;
        for (const QString& failure : failures)
            expected.append(expand(failure));
        QCOMPARE(failureLines(run.result), expected);
        QVERIFY(run.result.done);
        // Every fixture product here is complete, so all three missing counts are 0. The
        // failed-address line is appended only when at least one line failed.
        QString summary = u"产品采集完成\n共保存 "_s + QString::number(saved) +
                          u" 个产品，其中\n缺少价格：0 个\n缺少类目：0 个\n缺少描述：0 个"_s;
        if (!failures.isEmpty()) summary += u"\n没有采集到产品："_s + QString::number(failures.size()) + u" 个地址"_s;
        QCOMPARE(fx_.interaction.shown, QStringList{summary});
        // Every good address has its outcome.
        int savedOutcomes = 0;
        // Only Saved outcomes are counted, so an Expanded list-page outcome would not inflate the
        // total.
        for (const AddressOutcome& outcome : run.result.outcomes)
            savedOutcomes += outcome.kind == AddressOutcome::Kind::Saved ? 1 : 0;
        QCOMPARE(savedOutcomes, saved);
    }

    // A list page counts as expanded into its product pages, each of which
    // has its own outcome and names the line it came from.
    void listPageExpands() {
        // One product page plus a list page with two product links: saved = 1 + 2 = 3, and
        // outcomes = 3 saves + 1 Expanded entry = 4.
        const Run run = collect(u"taobao"_s, {u"{taobao}/item.htm?id=6"_s, u"{taobao}/search.htm?count=2&per=4"_s});
        QCOMPARE(run.result.saved, 3);
        QCOMPARE(run.result.outcomes.size(), 4);
        const AddressOutcome& list = run.result.outcomes.at(0);
        QCOMPARE(list.kind, AddressOutcome::Kind::Expanded);
        QCOMPARE(list.pages, 2);
        QCOMPARE(list.line, 2);
        QCOMPARE(run.result.outcomes.at(1).kind, AddressOutcome::Kind::Saved);
        QCOMPARE(run.result.outcomes.at(1).line, 1);
        // The last outcome comes from a product found on the list page, so it carries the list
        // page's line number 2.
        QCOMPARE(run.result.outcomes.at(3).line, 2);
    }

    // Two address forms of one source item in one run: one product.
    void oneProductPerSourceItem() {
        const Run run =
            collect(u"taobao"_s, {u"{taobao}/item.htm?id=7"_s, u"{taobao}/item.htm?spm=a1.2&id=7#detail"_s});
        QCOMPARE(run.result.saved, 1);
        QCOMPARE(run.result.skipped, 1);
        QVERIFY(run.result.failures.isEmpty());
        QStringList kinds;
        for (const AddressOutcome& outcome : run.result.outcomes)
            kinds.append(QString::number(int(outcome.kind)) + u' ' + outcome.address + u' ' + outcome.reason);
        // The skipped form (kind 1) is listed before the saved one (kind 0). The saved outcome has
        // an empty reason, which leaves a trailing space after its address.
        QCOMPARE(kinds, (QStringList{u"1 "_s + fx_.url(Host::Taobao, u"/item.htm?spm=a1.2&id=7#detail"_s) +
                                         u" 账户中已有此货源的产品，已跳过"_s,
                                     u"0 "_s + fx_.url(Host::Taobao, u"/item.htm?id=7"_s) + u' '}));
    }

    // A product read from its page that cannot be written is "无法保存",
    // never "页面中没有找到产品".
    void unwritableProductFile() {
        QVERIFY(fx_.session->prodConn.exec(u"pragma query_only = 1"_s));
        const Run run = collect(u"taobao"_s, {u"{taobao}/item.htm?id=41"_s});
        QVERIFY(fx_.session->prodConn.exec(u"pragma query_only = 0"_s));
        QCOMPARE(run.result.saved, 0);
        QCOMPARE(failureLines(run.result),
                 QStringList{fx_.url(Host::Taobao, u"/item.htm?id=41"_s) + u"\t无法保存：产品文件只读，不能写入"_s});
    }

    // A side request that fails for good is asked once; the product is saved
    // at once, its "err" column naming what failed.
    void sideRequestFails_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("side");
        QTest::addColumn<QString>("err");
        QTest::newRow("description 404") << u"/en/item/11.html"_s << u"/desc/missing/en/11.htm"_s
                                         << u"描述读取失败：网址不存在（HTTP 404）"_s;
        // A product the freight service does not know.
        QTest::newRow("freight 404") << u"/saved/item/2000.html"_s << u"/freight.htm"_s
                                     << u"运费读取失败：网址不存在（HTTP 404）"_s;
    }

    void sideRequestFails() {
        QFETCH(QString, page);
        QFETCH(QString, side);
        QFETCH(QString, err);
        // A real product page (item 12) is copied to a new path, so its product id 2000 is unknown
        // to the freight service, which answers 404.
        const QByteArray copy =
            httpGet(fx_.session->network, fx_.url(Host::AliExpress, u"/en/item/12.html"_s), u"UTF-8"_s, true).toUtf8();
        QVERIFY(!copy.isEmpty());
        fx_.sandbox.servePage(Host::AliExpress, u"/saved/item/2000.html"_s, copy, u"text/html; charset=utf-8"_s);
        // Records are cleared after the fetch above, so requestCount sees only the collection
        // run's requests.
        fx_.sandbox.clearRecords();
        const Run run = collect(u"aliexpress"_s, {u"{aliexpress}"_s + page});
        QCOMPARE(run.result.saved, 1);
        QVERIFY(run.result.failures.isEmpty());
        // Exactly one request to the failing side address: a 404 there is not retried.
        QCOMPARE(fx_.sandbox.requestCount(side), 1);
        QCOMPARE(errColumn(run.ids.value(0)), err);
        // The same err text is also reported as the reason on the run's last outcome.
        QCOMPARE(run.result.outcomes.constLast().reason, err);
    }

    // Served pages that are walls: named as walls with the browser hint,
    // counted in the summary.
    void wallsOnServedPages_data() {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QByteArray>("wall"); // served at the address when given
        QTest::newRow("aliexpress slider") << u"aliexpress"_s << u"{aliexpress}/spa/en/item/13.html?wall=1"_s
                                           << QByteArray();
        QTest::newRow("taobao verification") << u"taobao"_s << u"{taobao}/item.htm?id=9001"_s << QByteArray();
        QTest::newRow("taobao login") << u"taobao"_s << u"{taobao}/saved/login/item.htm?id=8"_s
                                      << textToBytes(u"<html><head><title>淘宝网 - 登录</title></head><body>"
                                                     "<form id=\"login-form\" action=\"/member/login.jhtml\">"
                                                     "<input name=\"TPL_username\"></form></body></html>"_s,
                                                     u"GBK"_s);
        QTest::newRow("akamai access denied")
            << u"dhgate"_s << u"{dhgate}/saved/product/denied/20522858.html"_s
            << test::realData(u"dhgate/dhgate-store-access-denied.html"_s);
    }

    void wallsOnServedPages() {
        QFETCH(QString, site);
        QFETCH(QString, address);
        QFETCH(QByteArray, wall);
        // The akamai row relies on a real page from the data folder. An empty byte array means
        // that page is absent, so the row is skipped rather than failed.
        if (QTest::currentDataTag() == QByteArrayLiteral("akamai access denied") && wall.isEmpty())
            QSKIP(qPrintable(u"the real pages are not at "_s + test::realDataFolder()));
        const QString url = expand(address);
        // When wall bytes are given they replace whatever the sandbox serves at the address's
        // path. The site picks the host: dhgate or otherwise taobao.
        if (!wall.isEmpty())
            fx_.sandbox.servePage(site == u"dhgate"_s ? Host::Dhgate : Host::Taobao,
                                  QUrl(url).path(), wall, u"text/html; charset=utf-8"_s);
        // Page mode, so the address is read as a single product page and the wall is reported for
        // that address.
        const Run run = collect(site, {url}, CollectMode::Page);
        QCOMPARE(run.result.saved, 0);
        QCOMPARE(run.result.walled, 1);
        QCOMPARE(failureLines(run.result),
                 QStringList{url + u"\t验证页面拦截：网站要求先通过验证，请勾选\u201c用内置浏览器打开产品页\u201d"
                                   u"（命令行加 --browser）后再采集此地址"_s});
        QVERIFY2(fx_.interaction.shown.constLast().endsWith(u"\n有1个地址被验证页面拦截"_s),
                 qPrintable(fx_.interaction.shown.constLast()));
    }

    // More pictures than the product's picture list holds: the first ones
    // are kept and the summary says so.
    void manyPicturesKeepTheFirst() {
        QString gallery;
        const QString host = fx_.sandbox.baseUrl(Host::Taobao).mid(5); // "//127.0.0.1:port"
        // 78 gallery images, far more than the picture column can hold.
        for (int i = 1; i <= 78; ++i)
            gallery += u"<li><img class=\"PicGallery--thumbnailPic--1spSzep\" src=\""_s + host + u"/imgextra/i1/78/p"_s +
                       QString::number(i) + u".jpg_110x10000Q75.jpg_.webp\"></li>\n"_s;
        const QString page =
            u"<html><head><meta charset=\"utf-8\"></head><body>\n<div class=\"ItemHeader--root--DXhqHxP\">"
            "<h1 class=\"ItemHeader--mainTitle--3CIjqW5 f-els-2\">Keyboard Case Many Pictures</h1></div>\n"
            "<div class=\"Price--root--1CrVGjc\"><span class=\"Price--priceText--2nLbVda\">59.90</span></div>\n"
            "<ul class=\"PicGallery--thumbnails--1cEhJzK\">"_s +
            gallery + u"</ul></body></html>"_s;
        fx_.sandbox.servePage(Host::Taobao, u"/saved/many/item.htm"_s, page.toUtf8(), u"text/html; charset=utf-8"_s);
        // The stored-picture fetcher actually stores each picture, so the pic column holds stored
        // names instead of the recording hook's.
        const Run run = collect(u"taobao"_s, {u"{taobao}/saved/many/item.htm?id=78"_s}, CollectMode::SiteDefault,
                                storedPictureFetcher(*fx_.session));
        QCOMPARE(run.result.saved, 1);
        RecordSet row = productById(fx_.session->prodConn, run.ids.value(0));
        QCOMPARE(row.count(), 1);
        const List pictures = json::parse(row.text(u"pic"_s)).toList();
        // Stored names are 12 characters ("1a2b3c4d.jpg"): 16 fit in 255.
        QCOMPARE(pictures.count(), 16);
        // As a JSON array, 16 quoted 12-character names take 16×14 + 15 commas + 2 brackets = 241
        // characters. A 17th name would need 256, one more than 255.
        QVERIFY(row.text(u"pic"_s).size() <= 255);
        // The summary reports the trimmed product: 1 product kept only its first 16 pictures.
        QVERIFY2(fx_.interaction.shown.constLast().contains(u"\n图片超过16张，只保留前16张：1 个产品"_s),
                 qPrintable(fx_.interaction.shown.constLast()));
    }
};

QTEST_GUILESS_MAIN(TestCollectOutcomes)
#include "tst_collectoutcomes.moc"
