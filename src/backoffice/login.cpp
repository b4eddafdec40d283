/*
 * Drives the back office login. A LoginWindow reacts to each finished navigation of the session's
 * Browser: it fills the sign-in form on the blank page, and it raises its finish flag on the
 * success marker or the market home page. ensureLogin asks the login check page before and after,
 * and polls the flag within a time limit. The browser's navigationFinished hook points at the
 * window only while the window lives.
 */
#include "backoffice/login.h"

#include "backoffice/browser.h"
#include "common/http.h"
#include "common/interaction.h"
#include "common/progress.h"
#include "common/text.h"
#include "startup/command.h"
#include "startup/session.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QUrl>

namespace velmora {

namespace {

constexpr auto successMarker = QLatin1StringView("xman_mt1");
constexpr auto blankPagePath = QLatin1StringView("/js/blank.html");
constexpr auto homePagePath = QLatin1StringView("/home2.html");

// Trailing slashes are cut so that appending a path that starts with "/" gives exactly one slash.
QString hostAddress(const Session& session, QLatin1StringView key) {
    QString host = session.settings.value(key);
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    return host;
}

// The same address, compared without a trailing slash or fragment.
bool sameAddress(const QString& reached, const QString& expected) {
    // Both sides are parsed as URLs and compared without fragment or trailing slash, so the home
    // page reached with a "#" part still counts.
    const QUrl a(reached);
    const QUrl b(expected);
    return a.adjusted(QUrl::RemoveFragment | QUrl::StripTrailingSlash) ==
           b.adjusted(QUrl::RemoveFragment | QUrl::StripTrailingSlash);
}

} // namespace

LoginWindow::LoginWindow(Session& session, Browser& browser) : session_(session), browser_(browser) {
    // The destructor clears this hook so the browser cannot call into a window that is gone;
    // ensureLogin keeps the window on its stack.
    browser_.navigationFinished = [this](const QString& address) { navigationFinished(address); };
}

LoginWindow::~LoginWindow() {
    browser_.navigationFinished = nullptr;
}

void LoginWindow::login() {
    // isfinish is reset before navigating so that an earlier finish does not end the new wait.
    isfinish = false;
    browser_.navigate(sellerLoginUrl(session_));
}

void LoginWindow::navigationFinished(const QString& address) {
    // The success marker is matched anywhere in the address, case-sensitively, and is checked
    // before the two page checks.
    if (address.contains(successMarker, Qt::CaseSensitive)) {
        browser_.stop();
        isfinish = true;
        browser_.hideWindow();
        return;
    }
    if (sameAddress(address, hostAddress(session_, Settings::loginHost) + blankPagePath)) {
        // The account is filled in and then made read-only before the password is filled in and
        // the sign-in button is clicked.
        browser_.setElementValue(QStringLiteral("xloginPassportId"), session_.curAccount);
        browser_.setElementReadOnly(QStringLiteral("xloginPassportId"));
        browser_.setElementValue(QStringLiteral("xloginPasswordId"), session_.curPassword);
        browser_.clickElement(QStringLiteral("signInButton"));
        return;
    }
    if (sameAddress(address, hostAddress(session_, Settings::marketHomeHost) + homePagePath)) {
        isfinish = true;
        browser_.hideWindow();
    }
}

QString sellerLoginUrl(const Session& session) {
    // The return address is the market home with one trailing slash, percent-encoded as a whole,
    // so its ":" and "/" become %3A and %2F in the query.
    const QString home = hostAddress(session, Settings::marketHomeHost) + QLatin1Char('/');
    return hostAddress(session, Settings::loginHost) + QStringLiteral("/seller.htm?return_url=") +
           QString::fromLatin1(QUrl::toPercentEncoding(home));
}

QString loginCheckUrl(const Session& session) {
    const QString base = session.backofficeDefs.value(QStringLiteral("k")).toDict().value(QStringLiteral("url")).toText();
    if (base.isEmpty()) return {};
    // A random number in [0, 1) is appended as text, so each check asks for a different address.
    return base + QString::number(QRandomGenerator::global()->generateDouble());
}

bool checkPageNamesAccount(const Session& session) {
    const QString url = loginCheckUrl(session);
    if (url.isEmpty() || session.curAccount.isEmpty()) return false;
    // const_cast reaches the session's network, which httpGet takes as non-const.
    Network& network = const_cast<Session&>(session).network;
    return httpGet(network, url, QString(), false).contains(session.curAccount, Qt::CaseInsensitive);
}

bool ensureLogin(CommandContext& cx, const LoginWaits& waits) {
    Session& session = cx.session;
    cx.progress.showProgress(QString::fromUtf16(loggingInText), 1, 0);
    waitSeconds(keepAlivePause);
    // A passing first check returns at once without opening the browser.
    if (checkPageNamesAccount(session)) {
        cx.progress.hideProgress();
        return true;
    }
    bool loggedIn = false;
    if (session.browser) {
        Browser& browser = *session.browser;
        LoginWindow window(session, browser);
        browser.showWindow();
        window.login();
        QElapsedTimer clock;
        clock.start();
        // With the default waits the flag is looked at about once a second for up to 30 seconds.
        // The check page below, not the flag, decides the result.
        while (!window.isfinish && clock.elapsed() < qint64(waits.limitSeconds * 1000))
            waitSeconds(waits.pollSeconds);
        loggedIn = checkPageNamesAccount(session);
        // Only a failed login stops and hides the browser here.
        if (!loggedIn) {
            browser.stop();
            browser.hideWindow();
        }
    }
    // Without a browser the login counts as failed and the message is shown.
    if (!loggedIn) cx.interaction.message(QString::fromUtf16(loginFailedText));
    cx.progress.hideProgress();
    return loggedIn;
}

} // namespace velmora
