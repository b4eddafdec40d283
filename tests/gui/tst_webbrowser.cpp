// The login window on Qt WebEngine against the sandbox's login site, the
// one cookie store of the browser and the HTTP client, and the captcha window.

#include "backoffice/gui/captchawindow.h"
#include "backoffice/descriptionpass.h"
#include "backoffice/gui/webbrowser.h"
#include "backoffice/login.h"
#include "common/http.h"
#include "sandbox/sandbox.h"
#include "startup/command.h"
#include "startup/session.h"
#include "support/sandboxsession.h"
#include "support/scriptedinteraction.h"
#include "support/screenshot.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QNetworkCookie>
#include <QPushButton>
#include <QTimer>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QtTest>

using namespace velmora;
using velmora::sandbox::Host;
using velmora::sandbox::Sandbox;

class TestWebBrowser : public QObject {
    Q_OBJECT

private:
    Sandbox box;

    std::unique_ptr<Session> newSession() {
        auto session = std::make_unique<Session>(QDir::tempPath());
        test::pointSessionAtSandbox(*session, box);
        session->curAccount = QString(sandbox::demoSellerAccount);
        session->curPassword = QString(sandbox::demoSellerPassword);
        return session;
    }

    // A session logging in through its own browser, the user scripted.
    struct LoginRun {
        explicit LoginRun(std::unique_ptr<Session> s)
            : session(std::move(s)), browser(session->network.cookieJar()) {
            session->browser = &browser;
        }
        std::unique_ptr<Session> session;
        WebBrowser browser;
        test::ScriptedInteraction interaction;
        test::RecordingProgress progress;
        NoGrid grid;
        CommandContext cx{*session, interaction, progress, grid};
    };

private Q_SLOTS:
    void initTestCase() { QVERIFY(box.start()); }
    void init() { box.signOutEverybody(); }

    void logsInThroughTheRealPage() {
        LoginRun run(newSession());
        Session* session = run.session.get();
        WebBrowser& browser = run.browser;
        test::ScriptedInteraction& interaction = run.interaction;
        QVERIFY(ensureLogin(run.cx, LoginWaits{60, 0.05}));
        QVERIFY(interaction.shown.isEmpty());
        QVERIFY(!browser.window()->isVisible());
        QVERIFY(browser.url().contains(QStringLiteral("xman_mt1")));
        // The browser's sign-in is the HTTP client's: the jar has the cookie.
        bool found = false;
        for (const QNetworkCookie& cookie : session->network.cookieJar().exportCookies())
            found = found || cookie.name() == "xman_us_t";
        QVERIFY(found);
        QVERIFY(checkPageNamesAccount(*session));
        // The password went only into the login form.
        int posts = 0;
        for (const auto& request : box.backOfficeRequests()) {
            if (request.method == "POST") ++posts;
            else QVERIFY(!request.target.contains("shop2026"));
        }
        QCOMPARE(posts, 1);
    }

    void wrongPasswordFails() {
        LoginRun run(newSession());
        run.session->curPassword = QStringLiteral("not-the-password");
        Session* session = run.session.get();
        WebBrowser& browser = run.browser;
        // While the login waits, the window shows the back office's answer.
        bool refusalShown = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
            if (refusalShown || !browser.url().endsWith(QStringLiteral("/login.do"))) return;
            refusalShown = browser.window()->isVisible();
            QTest::qWait(500);
            test::saveScreenGrab(browser.window(), QStringLiteral("login"));
        });
        watch.start(100);
        QVERIFY(!ensureLogin(run.cx, LoginWaits{6, 0.05}));
        QVERIFY(refusalShown);
        QCOMPARE(run.interaction.shown, QStringList{QString::fromUtf16(loginFailedText)});
        QVERIFY(!browser.window()->isVisible());
        QVERIFY(!checkPageNamesAccount(*session));
    }

    void cookiesOfHttpAnswersReachTheBrowser() {
        // A sign-in over HTTP while the browser is open: the browser is signed
        // in too, so the login page goes on to /home2.html.
        auto session = newSession();
        WebBrowser browser(session->network.cookieJar());
        http client(session->network);
        client.postData(box.baseUrl(Host::Login) + QStringLiteral("/login.do"),
                                               Dict{{QStringLiteral("loginId"), session->curAccount},
                                                    {QStringLiteral("password"), session->curPassword}},
                                               QString(), true, QString(), QString());
        QVERIFY(checkPageNamesAccount(*session));
        LoginWindow window(*session, browser);
        window.login();
        QTRY_VERIFY_WITH_TIMEOUT(window.isfinish, 30000);
        QCOMPARE(browser.url(), box.baseUrl(Host::Home) + QStringLiteral("/home2.html"));
    }

    void captchaWindow() {
        CaptchaWindow window;
        QStringList told;
        window.showMessage = [&](const QString& text) { told.append(text); };
        const QString picture = box.baseUrl(Host::BackOffice) + QStringLiteral("/checkcode.htm?sessionID=7");
        CaptchaReply reply;
        // The reloaded picture must arrive too: the address already has a query.
        int picturesLoaded = 0;
        QObject::connect(window.findChild<QWebEngineView*>(), &QWebEngineView::loadFinished, &window,
                         [&](bool ok) { picturesLoaded += ok ? 1 : 0; });
        QTimer::singleShot(200, &window, [&] {
            QTRY_COMPARE_WITH_TIMEOUT(picturesLoaded, 1, 10000);
            // An empty code is refused and the window stays.
            QTest::keyClick(window.input(), Qt::Key_Return);
            QCOMPARE(told, QStringList{QString::fromUtf16(enterCodeText)});
            QVERIFY(window.isVisible());
            // Esc loads a fresh picture and keeps the window open.
            QTest::keyClick(&window, Qt::Key_Escape);
            QVERIFY(window.isVisible());
            QVERIFY(window.shownAddress().startsWith(picture + QStringLiteral("&t=")));
            QTRY_COMPARE_WITH_TIMEOUT(picturesLoaded, 2, 10000);
            window.intervalBox()->setCurrentText(QStringLiteral("60"));
            QTest::keyClicks(window.input(), QStringLiteral("  ab12 "));
            test::saveScreenGrab(&window, QStringLiteral("captcha"));
            QTest::keyClick(window.input(), Qt::Key_Return);
        });
        reply = window.showPic(picture);
        QCOMPARE(reply.code, QStringLiteral("ab12"));
        QCOMPARE(reply.interval, 60.0);
        QVERIFY(!reply.closed);
        QCOMPARE(window.windowTitle(), QStringLiteral("输入验证码"));

        // Closed by its title bar: no code, and the caller knows.
        QTimer::singleShot(200, &window, [&] { window.close(); });
        reply = window.showPic(picture);
        QVERIFY(reply.closed);
        QVERIFY(reply.code.isEmpty());
    }

    void intervalValues_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("empty") << QString() << 0.0;
        QTest::newRow("number") << QStringLiteral("120") << 120.0;
        QTest::newRow("fraction") << QStringLiteral(" 1.5 ") << 1.5;
        QTest::newRow("text") << QStringLiteral("abc") << 0.0;
    }
    void intervalValues() {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(intervalValue(text), value);
    }

    void documentPassKeepsNamesAndRunsNoScript() {
        auto session = newSession();
        WebBrowser browser(session->network.cookieJar());
        const QString html = QStringLiteral(
            "<p>Dress <b>new</b></p><img src=\"B0F19570.jpg\"><img src=\"http://x.test/a.jpg\">"
            "<script>document.body.setAttribute('data-ran','yes');document.write('<i>ran</i>');</script>");
        const QString body = normalizeDescriptionHtml(&browser, html, DocumentWaits{10, 0.05});
        QVERIFY2(body.contains(QStringLiteral("src=\"B0F19570.jpg\"")), qPrintable(body));
        QVERIFY2(body.contains(QStringLiteral("src=\"http://x.test/a.jpg\"")), qPrintable(body));
        QVERIFY2(body.contains(QStringLiteral("<p>Dress <b>new</b></p>")), qPrintable(body));
        // The script stays as text; run, it would have written after itself.
        QVERIFY2(!body.contains(QStringLiteral("</script><i>ran</i>")), qPrintable(body));
        QVERIFY2(body.contains(QStringLiteral("<script>")), qPrintable(body));
        // A second document replaces the first.
        QCOMPARE(normalizeDescriptionHtml(&browser, QStringLiteral("<p>two</p>"), DocumentWaits{10, 0.05}),
                 QStringLiteral("<p>two</p>"));
    }

    // A description that would navigate or fetch: the document goes nowhere
    // and asks for nothing, and the description comes back as written.
    void documentPassFetchesNothing() {
        auto session = newSession();
        WebBrowser browser(session->network.cookieJar());
        box.clearRecords();
        const QString away = box.baseUrl(Host::Ebay) + QStringLiteral("/thirdparty/");
        const QString html =
            QStringLiteral("<meta http-equiv=\"refresh\" content=\"0;url=%1refresh\"><p>Dress</p>"
                           "<iframe src=\"%1frame\"></iframe><link rel=\"stylesheet\" href=\"%1style.css\">"
                           "<object data=\"%1object\"></object><img src=\"a.jpg\" srcset=\"%1srcset.jpg 2x\">")
                .arg(away);
        QCOMPARE(normalizeDescriptionHtml(&browser, html, DocumentWaits{10, 0.05}), html);
        // Time for a refresh, a frame or a style sheet to have gone out.
        QTest::qWait(1500);
        QCOMPARE(browser.documentBody(), html);
        for (const QString& target : box.requestTargets())
            QVERIFY2(!target.startsWith(QStringLiteral("/thirdparty/")), qPrintable(target));
    }

    void scriptValuesAreText() {
        QCOMPARE(javaScriptString(QStringLiteral("a\"b</script>\\")), QStringLiteral("\"a\\\"b</script>\\\\\""));
    }
};

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestWebBrowser test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_webbrowser.moc"
