// Logging in to the back office through the browser, against the sandbox's
// login site: the three addresses the login window reacts to, the check page,
// the time limit and the failure message.

#include "backoffice/login.h"
#include "sandbox/sandbox.h"
#include "support/sandboxsession.h"
#include "support/scriptedbrowser.h"
#include "support/scriptedinteraction.h"
#include "startup/command.h"
#include "startup/session.h"

#include <QtTest>

using namespace velmora;
using velmora::sandbox::Host;
using velmora::sandbox::Sandbox;

class TestLogin : public QObject {
    Q_OBJECT

private:
    Sandbox box;
    std::unique_ptr<Session> session;
    std::unique_ptr<test::ScriptedBrowser> browser;
    test::ScriptedInteraction interaction;
    test::RecordingProgress progress;
    NoGrid grid;
    const LoginWaits fast{3, 0.02};

    CommandContext context() { return {*session, interaction, progress, grid}; }

private Q_SLOTS:
    void initTestCase() { QVERIFY(box.start()); }

    void init() {
        box.signOutEverybody();
        box.clearRecords();
        session = std::make_unique<Session>(QDir::tempPath());
        test::pointSessionAtSandbox(*session, box);
        session->curAccount = QString(sandbox::demoSellerAccount);
        session->curPassword = QString(sandbox::demoSellerPassword);
        browser = std::make_unique<test::ScriptedBrowser>(session->network);
        session->browser = browser.get();
        interaction.shown.clear();
        progress = {};
    }

    void logsInThroughTheForm() {
        auto cx = context();
        QVERIFY(ensureLogin(cx, fast));
        QVERIFY(interaction.shown.isEmpty());
        QCOMPARE(progress.title, QString::fromUtf16(loggingInText));
        QVERIFY(!progress.running);
        // The form got the account (read-only) and the password, then the button.
        QCOMPARE(browser->values[QStringLiteral("xloginPassportId")], session->curAccount);
        QCOMPARE(browser->readOnly, QStringList{QStringLiteral("xloginPassportId")});
        QCOMPARE(browser->values[QStringLiteral("xloginPasswordId")], session->curPassword);
        QCOMPARE(browser->clicked, QStringList{QStringLiteral("signInButton")});
        QCOMPARE(browser->windowShown, 1);
        QVERIFY(!browser->windowVisible);
        // The browser stopped at the sign-in hop and did not go on to the home.
        QVERIFY(browser->visited.last().contains(QStringLiteral("xman_mt1")));
        QCOMPARE(box.signInCount(), 1);

        // The login page was asked with the home as its return address, and
        // the form was posted with what the seller would have typed.
        const auto requests = box.backOfficeRequests();
        QVERIFY(requests.size() >= 4);
        const QString home = box.baseUrl(Host::Home) + QLatin1Char('/');
        bool askedLoginPage = false, posted = false;
        for (const auto& request : requests) {
            if (request.target == "/seller.htm?return_url=" + QUrl::toPercentEncoding(home)) askedLoginPage = true;
            if (request.method == "POST" && request.target == "/login.do") {
                QCOMPARE(request.body, QByteArray("loginId=seller%40shop.com&password=shop2026"));
                posted = true;
            }
        }
        QVERIFY(askedLoginPage);
        QVERIFY(posted);
        // Each check page carries a fresh random number.
        QStringList checks;
        for (const auto& request : requests) {
            if (request.target.startsWith("/wsproduct/login_check.htm?rnd=0")) checks.append(QString::fromLatin1(request.target));
        }
        QCOMPARE(checks.size(), 2);
        QVERIFY(checks.at(0) != checks.at(1));
    }

    void alreadyLoggedInOpensNoWindow() {
        auto cx = context();
        QVERIFY(ensureLogin(cx, fast));
        browser->windowShown = 0;
        box.clearRecords();
        // The account named in another case still counts.
        session->curAccount = session->curAccount.toUpper();
        QVERIFY(ensureLogin(cx, fast));
        QCOMPARE(browser->windowShown, 0);
        QCOMPARE(box.backOfficeRequests().size(), 1);
        QVERIFY(interaction.shown.isEmpty());
    }

    void signedInBrowserReachesTheHome() {
        // A sign-in made in the browser earlier, but the check page is asked
        // before: the login page sends the browser on to /home2.html.
        auto cx = context();
        QVERIFY(ensureLogin(cx, fast));
        browser->clicked.clear();
        browser->visited.clear();
        LoginWindow window(*session, *browser);
        window.login();
        QTRY_VERIFY(window.isfinish);
        QCOMPARE(browser->visited.last(), box.baseUrl(Host::Home) + QStringLiteral("/home2.html"));
        QVERIFY(browser->clicked.isEmpty());
    }

    void wrongPasswordFails() {
        session->curPassword = QStringLiteral("wrong");
        auto cx = context();
        QVERIFY(!ensureLogin(cx, fast));
        QCOMPARE(interaction.shown, QStringList{QString::fromUtf16(loginFailedText)});
        QVERIFY(!browser->windowVisible);
        QVERIFY(!progress.running);
        QCOMPARE(box.signInCount(), 0);
    }

    void noCheckPageFails() {
        session->backofficeDefs = Dict();
        auto cx = context();
        QVERIFY(!ensureLogin(cx, fast));
        QCOMPARE(interaction.shown, QStringList{QString::fromUtf16(loginFailedText)});
    }

    void backOfficeRefusesWithoutTheCookie() {
        // Without a sign-in the check page does not name the seller.
        QVERIFY(!checkPageNamesAccount(*session));
        auto cx = context();
        QVERIFY(ensureLogin(cx, fast));
        QVERIFY(checkPageNamesAccount(*session));
        session->network.cookieJar().clearCookies();
        QVERIFY(!checkPageNamesAccount(*session));
    }
};

QTEST_GUILESS_MAIN(TestLogin)
#include "tst_login.moc"
