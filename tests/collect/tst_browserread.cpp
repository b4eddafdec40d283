// Reading a product page in the collection browser, against a scripted page
// whose looks are given: data filled late, a wall shown or refused, the data
// wait, and no browser at all.

#include "collect/browserread.h"
#include "collect/collectionbrowser.h"
#include "collect/pagedata.h"
#include "common/network.h"
#include "support/scriptedbrowser.h"

#include <QTest>

using namespace velmora;
using namespace Qt::StringLiterals;

namespace {

const QString start = u"((?:window\\.)?(?:runParams|_init_data_)\\s*=\\s*\\{)"_s;

const Dict site{{u"browserData"_s, u"window.runParams"_s}, {u"wall"_s, u"/_____tmd_____/punish|id=\"nc_1_n1z\""_s}};

QString look(const QString& url, const QString& html, const QString& data) {
    return json::toJson(Value(Dict{{u"url"_s, url}, {u"ready"_s, u"complete"_s}, {u"html"_s, html}, {u"data"_s, data}}));
}

const QString productHtml = u"<html><head><title>Case</title></head><body><div id=\"root\">Case</div>"
                            u"<script>window.runParams = {data: data};</script></body></html>"_s;
const QString productData = uR"({"data":{"productInfoComponent":{"subject":"Phone Case 5"}}})"_s;
const QString wallHtml = u"<html><body><span id=\"nc_1_n1z\">&gt;&gt;</span></body></html>"_s;
const QString wallUrl = u"https://www.aliexpress.com/_____tmd_____/punish?x5step=1"_s;
const QString productUrl = u"https://www.aliexpress.com/item/5.html"_s;
// Where the scripted page is sent: nobody listens there.
const QString address = u"http://127.0.0.1:9/item/5.html"_s;

// A page that tells, when the reader closes it, how often its window was
// shown and whether it was left visible.
class RecordedPage : public test::ScriptedBrowser {
public:
    RecordedPage(Network& network, int& shown, bool& visible)
        : test::ScriptedBrowser(network), shown_(shown), visible_(visible) {}
    ~RecordedPage() override {
        shown_ = windowShown;
        visible_ = windowVisible;
    }

private:
    int& shown_;
    bool& visible_;
};

// Pages whose every look is told by `answer`: the number of the look (from
// 1) and whether the page's window has been shown.
class ScriptedCollection : public CollectionBrowser {
public:
    explicit ScriptedCollection(Network& network) : network_(network) {}
    std::function<QString(int look, bool shown)> answer;
    test::ScriptedBrowser* open = nullptr; // the page being read; none once closed
    int opened = 0;
    // Of the last page closed.
    int lastShown = 0;
    bool lastVisible = false;

    std::unique_ptr<Browser> openPage(const QString&) override {
        ++opened;
        auto page = std::make_unique<RecordedPage>(network_, lastShown, lastVisible);
        test::ScriptedBrowser* raw = page.get();
        raw->evaluate = [this, raw, looks = 0](const QString&) mutable { return answer(++looks, raw->windowVisible); };
        open = raw;
        return page;
    }

private:
    Network& network_;
};

} // namespace

class TestBrowserRead : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The data object written before the document: the site's start pattern
    // finds it first, though the page's own script names it too.
    void dataFilledLateIsReadBeforeTheDocument() {
        Network network;
        ScriptedCollection browser(network);
        browser.answer = [](int n, bool) { return look(productUrl, productHtml, n < 3 ? QString() : productData); };
        BrowserReader reader(&browser, site, {5000, false, 10});
        const QString page = reader.read(address);
        QCOMPARE(reader.outcome(), BrowserOutcome::Read);
        QCOMPARE(reader.failure(), QString());
        QVERIFY(page.startsWith(u"<script>\nwindow.runParams = "_s + productData + u";\n</script>\n"_s));
        QVERIFY(page.endsWith(productHtml));
        QCOMPARE(PageData(page, start).title(), u"Phone Case 5"_s);
        QCOMPARE(browser.lastShown, 0);
    }

    // A wall: refused where no window may be shown, shown and waited for
    // where one may, and counted when the person closes it.
    void walls_data() {
        QTest::addColumn<bool>("showWalls");
        QTest::addColumn<bool>("passed");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("walled");
        QTest::addColumn<int>("shown");
        QTest::newRow("command line") << false << false << int(BrowserOutcome::Walled)
                                      << u"验证页面拦截：此页面要求先通过验证（滑块或验证码），命令行无法显示验证窗口，请在采集窗口中采集此地址"_s
                                      << 1 << 0;
        QTest::newRow("passed in the window") << true << true << int(BrowserOutcome::Read) << QString() << 0 << 1;
        QTest::newRow("window closed") << true << false << int(BrowserOutcome::Walled)
                                       << u"验证页面拦截：验证未完成，已跳过此地址"_s << 1 << 1;
    }
    void walls() {
        QFETCH(bool, showWalls);
        QFETCH(bool, passed);
        QFETCH(int, outcome);
        QFETCH(QString, failure);
        QFETCH(int, walled);
        QFETCH(int, shown);
        Network network;
        ScriptedCollection browser(network);
        int shownLooks = 0;
        browser.answer = [&](int, bool windowShown) {
            if (!windowShown) return look(wallUrl, wallHtml, QString());
            // The person acts on the third look of the shown window.
            if (++shownLooks < 3) return look(wallUrl, wallHtml, QString());
            if (passed) return look(productUrl, productHtml, productData);
            browser.open->windowClosed();
            return look(wallUrl, wallHtml, QString());
        };
        // A wait shorter than the person takes: a wall shown is not timed.
        BrowserReader reader(&browser, site, {20, showWalls, 10});
        const QString page = reader.read(address);
        QCOMPARE(int(reader.outcome()), outcome);
        QCOMPARE(reader.failure(), failure);
        QCOMPARE(reader.walled(), walled);
        QCOMPARE(page.isEmpty(), !passed);
        QCOMPARE(browser.lastShown, shown);
        QVERIFY(!browser.lastVisible);
    }

    // Data that never comes ends the address after the wait, with its length.
    void dataWaitEnds() {
        Network network;
        ScriptedCollection browser(network);
        browser.answer = [](int, bool) { return look(productUrl, productHtml, QString()); };
        BrowserReader reader(&browser, site, {300, true, 10});
        QVERIFY(reader.read(address).isEmpty());
        QCOMPARE(reader.outcome(), BrowserOutcome::TimedOut);
        QCOMPARE(reader.failure(), u"等待页面数据超时（0.3秒）"_s);
        QCOMPARE(reader.walled(), 0);
    }

    // A site without a data object is read once its document is complete.
    void siteWithoutDataObjectTakesTheDocument() {
        Network network;
        ScriptedCollection browser(network);
        browser.answer = [](int, bool) { return look(productUrl, productHtml, QString()); };
        BrowserReader reader(&browser, Dict{}, {5000, false, 10});
        QCOMPARE(reader.read(address), productHtml);
        QCOMPARE(reader.outcome(), BrowserOutcome::Read);
    }

    void noBrowserFailsEveryAddress() {
        BrowserReader reader(nullptr, site, {});
        QVERIFY(reader.read(address).isEmpty());
        QCOMPARE(reader.outcome(), BrowserOutcome::NoBrowser);
        QCOMPARE(reader.failure(), u"此版本没有内置浏览器，不能用浏览器方式采集，请在Velmora窗口中采集或改用网页方式"_s);
    }
};

QTEST_GUILESS_MAIN(TestBrowserRead)
#include "tst_browserread.moc"
