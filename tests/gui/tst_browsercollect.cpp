// Collecting through the embedded browser against the sandbox: pages that
// build their product data with a script, the slider wall shown in its own
// window and passed by a click, data that never comes, and velmora-cli.

#include "backoffice/gui/webbrowser.h"
#include "cli/command.h"
#include "collect/collectmessages.h"
#include "collect/collectrun.h"
#include "collect/gui/collectwindow.h"
#include "collect/gui/webcollectionbrowser.h"
#include "storage/files.h"
#include "storage/records.h"
#include "support/collectfixture.h"
#include "support/screenshot.h"
#include "support/stagecopy.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QNetworkCookie>
#include <QWebEngineCookieStore>
#include <QSpinBox>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QtTest>

using namespace velmora;
using namespace Qt::StringLiterals;
using sandbox::Host;

namespace {

// The visible wall window, if one is shown.
QWidget* shownWall() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == u"wall"_s && widget->isVisible()) return widget;
    return nullptr;
}

// Clicks the slider of the wall page the window shows, as a person would:
// a mouse click where the page draws it.
bool clickSlider(QWidget* wall) {
    auto* view = wall->findChild<QWebEngineView*>();
    if (!view) return false;
    QRect slider;
    bool answered = false;
    view->page()->runJavaScript(
        u"(function(){var e=document.getElementById('nc_1_n1z');if(!e)return '';"
        "var r=e.getBoundingClientRect();return [r.left,r.top,r.width,r.height].join(',');})()"_s,
        [&](const QVariant& value) {
            const QStringList parts = value.toString().split(u',');
            if (parts.size() == 4)
                slider = QRect(int(parts[0].toDouble()), int(parts[1].toDouble()), int(parts[2].toDouble()),
                               int(parts[3].toDouble()));
            answered = true;
        });
    if (!QTest::qWaitFor([&] { return answered; }, 5000) || slider.isEmpty()) return false;
    QWidget* target = view->focusProxy() ? view->focusProxy() : view;
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, slider.center());
    return true;
}

// The saved product's columns that describe the product (not its address or row).
Dict productColumns(Session& session, qint64 id) {
    RecordSet rows = session.prodConn.query(u"select * from prod where id = ?"_s, {id});
    if (rows.atEnd()) return {};
    Dict record = readRecord(rows);
    for (const QString& key : {u"id"_s, u"url"_s, u"addtime"_s, u"uptime"_s, u"edittime"_s})
        record.remove(key);
    return record;
}

} // namespace

class TestBrowserCollect : public QObject {
    Q_OBJECT

private:
    test::CollectFixture fx_;

    QString aliexpress(const QString& target) const { return fx_.url(Host::AliExpress, target); }

    // One run over the addresses, each read in the browser.
    CollectResult collect(const QStringList& addresses, WebCollectionBrowser& browser, int dataWaitMs,
                          QList<qint64>* saved = nullptr) {
        CommandContext context = fx_.context();
        const std::unique_ptr<ProductFinisher> finisher = makeProductFinisher();
        CollectHooks hooks;
        hooks.storePicture = storedPictureFetcher(*fx_.session);
        hooks.finisher = finisher.get();
        hooks.browser = &browser;
        hooks.productSaved = [saved](qint64 id, const Dict&) {
            if (saved) saved->append(id);
        };
        CollectRequest request{u"aliexpress"_s, addresses.join(u"\r\n"_s), true, CollectMode::Browser, dataWaitMs};
        return collectProducts(context, request, hooks);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(fx_.setUp()); }

    void init() { fx_.interaction.shown.clear(); }

    // A page whose script fetches the data (slowly; the first answer failing
    // and the page trying again) gives, read in the browser, the product the
    // page with the data in it gives read as served.
    void scriptBuiltPageGivesTheServedProduct_data() {
        QTest::addColumn<QString>("built");
        QTest::addColumn<QString>("served");
        QTest::newRow("slow data") << u"/spa/en/item/5.html?delay=800"_s << u"/en/item/5.html"_s;
        QTest::newRow("first answer fails") << u"/spa/ru/item/7.html?fail=1"_s << u"/ru/item/7.html"_s;
    }
    void scriptBuiltPageGivesTheServedProduct() {
        QFETCH(QString, built);
        QFETCH(QString, served);
        WebCollectionBrowser browser(fx_.session->network.cookieJar());
        QList<qint64> saved;
        const CollectResult throughBrowser = collect({aliexpress(built)}, browser, 20000, &saved);
        QCOMPARE(throughBrowser.saved, 1);
        QVERIFY(throughBrowser.failures.isEmpty());

        CommandContext context = fx_.context();
        const std::unique_ptr<ProductFinisher> finisher = makeProductFinisher();
        CollectHooks hooks;
        hooks.storePicture = storedPictureFetcher(*fx_.session);
        hooks.finisher = finisher.get();
        hooks.productSaved = [&saved](qint64 id, const Dict&) { saved.append(id); };
        const CollectResult asServed = collectProducts(
            context, CollectRequest{u"aliexpress"_s, aliexpress(served), true, CollectMode::Page}, hooks);
        QCOMPARE(asServed.saved, 1);
        QCOMPARE(saved.size(), 2);

        const Dict fromBrowser = productColumns(*fx_.session, saved[0]);
        const Dict fromPage = productColumns(*fx_.session, saved[1]);
        QVERIFY(!fromPage.text(u"name1"_s).isEmpty());
        QVERIFY(fromPage.text(u"price"_s).size() > 2);
        for (const QString& key : fromPage.keys())
            QVERIFY2(fromBrowser.text(key) == fromPage.text(key),
                     qPrintable(key + u": "_s + fromBrowser.text(key) + u" | "_s + fromPage.text(key)));
        QCOMPARE(fromBrowser.count(), fromPage.count());

        // Read as served, the same page holds no product.
        const CollectResult builtAsServed = collectProducts(
            context, CollectRequest{u"aliexpress"_s, aliexpress(built), true, CollectMode::Page}, hooks);
        QCOMPARE(builtAsServed.saved, 0);
        QCOMPARE(builtAsServed.failures.size(), 1);
    }

    // A data request that never answers ends its address after the wait;
    // the run goes on with the next address.
    void dataThatNeverComesEndsTheAddress() {
        WebCollectionBrowser browser(fx_.session->network.cookieJar());
        const QString hanging = aliexpress(u"/spa/en/item/17.html?hang=1"_s);
        QElapsedTimer clock;
        clock.start();
        const CollectResult result =
            collect({hanging, aliexpress(u"/spa/en/item/19.html"_s)}, browser, 1500);
        QCOMPARE(result.saved, 1);
        QCOMPARE(result.failures.size(), 1);
        QCOMPARE(result.failures[0].address, hanging);
        QCOMPARE(result.failures[0].reason, u"等待页面数据超时（1.5秒）"_s);
        QCOMPARE(result.walled, 0);
        qInfo("run of a hanging and a good address: %lld ms", clock.elapsed());
    }

    // The window's run: the wall is shown in its own window, a click on its
    // slider passes it, the product is read, and the next address of the
    // same run is not walled again.
    void wallIsPassedInItsWindow() {
        QPointer<CollectWindow> window = new CollectWindow(*fx_.session);
        window->curtitle = fx_.session->siteDefs.value(u"aliexpress"_s).toDict().text(u"t"_s);
        window->show();
        window->refre();
        QVERIFY(!window->inBrowser()->isChecked()); // the site reads served pages unless told
        window->inBrowser()->setChecked(true);
        window->dataWait()->setValue(20);
        window->urls()->setPlainText(aliexpress(u"/spa/en/item/13.html?wall=1"_s) + u'\n' +
                                     aliexpress(u"/spa/en/item/23.html?wall=1"_s));
        int wallsShown = 0;
        QString caption;
        QString skipText;
        bool clicked = false;
        QTimer watcher;
        watcher.setInterval(200);
        connect(&watcher, &QTimer::timeout, this, [&] {
            QWidget* wall = shownWall();
            if (!wall || clicked) return;
            clicked = true;
            ++wallsShown;
            caption = wall->findChild<QLabel*>(u"wallText"_s)->text();
            skipText = wall->findChild<QPushButton*>(u"skipWall"_s)->text();
            // The wall page has loaded once its slider is there to click.
            QTimer::singleShot(800, wall, [wall, &clicked] {
                test::saveScreenGrab(wall, u"collect-wall"_s);
                if (!clickSlider(wall)) clicked = false;
            });
        });
        watcher.start();
        window->startRun();
        watcher.stop();
        QCOMPARE(wallsShown, 1);
        QCOMPARE(caption, u"此页面要求先通过验证：请在下面的页面上完成验证（例如按住滑块拖到最右边）。"
                          u"通过后采集自动继续；关闭此窗口则跳过这个地址。"_s);
        QCOMPARE(skipText, u"跳过此地址"_s);
        QVERIFY(!shownWall());
        QCOMPARE(fx_.interaction.shown.constLast(),
                 u"产品采集完成\n共保存 2 个产品，其中\n缺少价格：0 个\n缺少类目：0 个\n缺少描述：0 个"_s);
        QTRY_VERIFY(window.isNull());
    }

    // A wall the seller gives up on (its window closed) stops that address
    // only, and the summary counts it.
    void wallGivenUpIsCounted() {
        WebCollectionBrowser browser(fx_.session->network.cookieJar());
        const QString walled = aliexpress(u"/spa/en/item/29.html?wall=1"_s);
        QTimer watcher;
        watcher.setInterval(200);
        connect(&watcher, &QTimer::timeout, this, [] {
            if (QWidget* wall = shownWall()) QTest::mouseClick(wall->findChild<QPushButton*>(u"skipWall"_s), Qt::LeftButton);
        });
        watcher.start();
        CommandContext context = fx_.context();
        const std::unique_ptr<ProductFinisher> finisher = makeProductFinisher();
        CollectHooks hooks;
        hooks.storePicture = storedPictureFetcher(*fx_.session);
        hooks.finisher = finisher.get();
        hooks.browser = &browser;
        hooks.showWalls = true;
        const CollectResult result = collectProducts(
            context,
            CollectRequest{u"aliexpress"_s, walled + u"\r\n"_s + aliexpress(u"/spa/en/item/31.html"_s), true,
                           CollectMode::Browser, 20000},
            hooks);
        watcher.stop();
        QCOMPARE(result.saved, 1);
        QCOMPARE(result.walled, 1);
        QCOMPARE(result.failures.size(), 1);
        QCOMPARE(result.failures[0].address, walled);
        QCOMPARE(result.failures[0].reason, u"验证页面拦截：验证未完成，已跳过此地址"_s);
        QCOMPARE(fx_.interaction.shown.constLast(),
                 u"产品采集完成\n共保存 1 个产品，其中\n缺少价格：0 个\n缺少类目：0 个\n缺少描述：0 个"
                 u"\n有1个地址被验证页面拦截"_s);
    }

    // A collection page's profile is its own: it holds the cookies of the
    // program's jar that the marketplace page is sent, and none of another
    // host (the back office's sign-in), which the back office's browser has.
    void collectionProfileHoldsOnlyTheMarketplaceCookies() {
        CookieJar jar;
        QNetworkCookie market("xman_t", "m1");
        market.setDomain(u".aliexpress.com"_s);
        market.setPath(u"/"_s);
        QNetworkCookie office("office_session", "s1");
        office.setDomain(u"csp.aliexpress.com"_s);
        office.setPath(u"/"_s);
        QVERIFY(jar.setCookiesFromUrl({office}, QUrl(u"https://csp.aliexpress.com/"_s)));
        QVERIFY(jar.setCookiesFromUrl({market}, QUrl(u"https://www.aliexpress.com/"_s)));
        WebBrowser backOffice(jar);
        WebCollectionBrowser browser(jar);
        QVERIFY(browser.profile() != backOffice.profile());
        QStringList names;
        connect(browser.profile()->cookieStore(), &QWebEngineCookieStore::cookieAdded, this,
                [&names](const QNetworkCookie& cookie) { names.append(QString::fromLatin1(cookie.name())); });
        const std::unique_ptr<Browser> page = browser.openPage(u"https://www.aliexpress.com/item/1005003000005.html"_s);
        // The store answers once the profile's network runs.
        page->navigate(fx_.url(Host::AliExpress, u"/spa/en/item/43.html"_s));
        browser.profile()->cookieStore()->loadAllCookies();
        QTRY_VERIFY_WITH_TIMEOUT(!names.isEmpty(), 10000);
        QTest::qWait(300);
        names.removeDuplicates();
        QCOMPARE(names, QStringList{u"xman_t"_s});
    }

    // The window's choice follows the site's own.
    void windowTakesTheSiteChoice() {
        Dict sites = fx_.session->siteDefs;
        Dict aliexpressSite = sites.value(u"aliexpress"_s).toDict();
        aliexpressSite.set(u"collectMode"_s, u"browser"_s);
        fx_.session->siteDefs.set(u"aliexpress"_s, aliexpressSite);
        CollectWindow window(*fx_.session);
        window.curtitle = aliexpressSite.text(u"t"_s);
        window.refre();
        const bool aliexpressChecked = window.inBrowser()->isChecked();
        window.website()->setCurrentIndex(window.website()->findData(u"taobao"_s));
        const bool taobaoChecked = window.inBrowser()->isChecked();
        fx_.session->siteDefs = sites;
        QVERIFY(aliexpressChecked);
        QVERIFY(!taobaoChecked);
        QCOMPARE(window.inBrowser()->text(),
                 u"用内置浏览器打开产品页（页面在浏览器里生成产品数据或要求验证时使用，较慢）"_s);
    }

    // velmora-cli reads through its off-screen browser; a wall there fails
    // its address with the reason, the other address is collected.
    void commandLineFailsAWalledAddress() {
        QTemporaryDir home;
        QVERIFY(test::copyProgramFolder(home.path()));
        // Its configuration service serves the folder's configuration.
        sandbox::Sandbox box(home.path());
        QVERIFY(box.start());
        QVERIFY(box.configureProgramFolder(home.path()));
        const QString walled = box.baseUrl(Host::AliExpress) + u"/spa/en/item/37.html?wall=1"_s;
        const QString built = box.baseUrl(Host::AliExpress) + u"/spa/en/item/41.html?delay=300"_s;
        QString out;
        QString err;
        QTextStream outStream(&out);
        QTextStream errStream(&err);
        const int code = cli::runCli(
            {u"--home"_s, home.path(), u"--account"_s, u"seller@shop.com"_s, u"--yes"_s, u"collect"_s, u"--site"_s,
             u"aliexpress"_s, u"--browser"_s, u"--wait"_s, u"20"_s, walled, built},
            outStream, errStream, false, {}, nullptr, [](Network& network) -> std::unique_ptr<CollectionBrowser> {
                return std::make_unique<WebCollectionBrowser>(network.cookieJar());
            });
        outStream.flush();
        errStream.flush();
        QCOMPARE(code, 1);
        QVERIFY2(out.contains(u"\tSilicone Phone Case for iPhone 13 Style 41\t"_s + built), qPrintable(out));
        QVERIFY2(out.contains(u"有1个地址被验证页面拦截"_s), qPrintable(out));
        QVERIFY(!shownWall());
        // After the progress lines.
        QVERIFY2(err.endsWith(u"\nvelmora-cli: 1 products saved, 1 stopped by a verification page; nothing was "
                              u"collected from:\n  "_s +
                              walled +
                              u"\t验证页面拦截：此页面要求先通过验证（滑块或验证码），命令行无法显示验证窗口，请在采集窗口中采集此地址\n"_s),
                 qPrintable(err));
    }
};

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestBrowserCollect test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_browsercollect.moc"
