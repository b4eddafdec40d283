#pragma once

#include <QString>

namespace velmora {

class Browser;
class Session;
struct CommandContext;

// The waits of the login; tests make them short.
struct LoginWaits {
    double limitSeconds = 30; // how long the login page may take
    double pollSeconds = 1;   // how often the finish flag is looked at
};

inline constexpr auto loggingInText = u"正在登录后台，请稍候…";
inline constexpr auto loginFailedText =
    u"登录失败，请检查网络连接及账户密码是否正确，然后重试。";

// The login window's work: it opens the seller login page and, when the
// sign-in form is ready, types the current account and password into it.
// isfinish turns true once the browser has seen the end of a login.
class LoginWindow {
public:
    LoginWindow(Session& session, Browser& browser);
    ~LoginWindow();
    LoginWindow(const LoginWindow&) = delete;
    LoginWindow& operator=(const LoginWindow&) = delete;

    void login();
    bool isfinish = false;

private:
    void navigationFinished(const QString& address);

    Session& session_;
    Browser& browser_;
};

// The seller login page with the home page as its return address.
QString sellerLoginUrl(const Session& session);
// The login check page (backofficeDefs entry "k") with a fresh random number;
// empty without one.
QString loginCheckUrl(const Session& session);
// Whether the check page names the current account (any case).
bool checkPageNamesAccount(const Session& session);

// True when the back office is logged in for the current account, after
// logging in through the session's browser when needed. Shows its progress
// and, on failure, loginFailedText.
bool ensureLogin(CommandContext& cx, const LoginWaits& waits = {});

} // namespace velmora
