// The AliExpress login site and the marketplace home as a seller meets them:
//   login host  /seller.htm?return_url=…  -> /js/blank.html (the sign-in form)
//               POST /login.do            -> /xman_mt1.htm?return_url=… (sets
//                                            the session cookie, then goes on)
//   home host   /home2.html               the signed-in home; the login site
//                                         when not signed in
// The session cookie is host-only on 127.0.0.1, so it travels to every port
// of the sandbox, as the real cookie travels to every host of its domain.

#include "sandbox/sandboxstate.h"

#include <random>

namespace velmora::sandbox {

namespace {

std::string newToken() {
    static std::mt19937_64 generator{std::random_device{}()};
    return std::to_string(generator());
}

// The seller sign-in page; a refused sign-in shows it again under its reason.
std::string signInForm(const std::string& error = {}) {
    std::string page = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Sign in</title>
<style>
body { font-family: sans-serif; background: #f5f5f5; margin: 0; }
header { background: #e62e04; color: #fff; padding: 14px 32px; font-size: 22px; font-weight: bold; }
form { background: #fff; width: 340px; margin: 60px auto; padding: 24px 32px; border: 1px solid #ddd; }
label { display: block; color: #555; font-size: 14px; }
input { display: block; width: 100%; box-sizing: border-box; margin: 6px 0 16px; padding: 8px; border: 1px solid #ccc; }
button { width: 100%; padding: 10px; background: #e62e04; color: #fff; border: 0; font-size: 16px; }
#error { color: #c00; font-size: 14px; }
</style></head><body>
<header>Seller Center</header>
<form id="login-form" method="post" action="/login.do">
<h2>Sign in</h2>
)";
    if (!error.empty()) page += "<p id=\"error\">" + error + "</p>\n";
    page += R"(<label>Account <input id="xloginPassportId" name="loginId" type="text"></label>
<label>Password <input id="xloginPasswordId" name="password" type="password"></label>
<button id="signInButton" type="submit">Sign In</button>
</form></body></html>)";
    return page;
}

} // namespace

std::string signedInAccount(SandboxState& state, const httplib::Request& request) {
    // Called with the mutex held.
    const std::string cookies = request.get_header_value("Cookie");
    const std::string name = std::string(sessionCookieName) + "=";
    size_t at = 0;
    while ((at = cookies.find(name, at)) != std::string::npos) {
        if (at == 0 || cookies[at - 1] == ' ' || cookies[at - 1] == ';') {
            const size_t start = at + name.size();
            const size_t end = cookies.find(';', start);
            const std::string token = cookies.substr(start, end == std::string::npos ? end : end - start);
            const auto found = state.backOffice.sessions.find(token);
            if (found != state.backOffice.sessions.end()) return found->second;
        }
        at += name.size();
    }
    return {};
}

void addLoginRoutes(SandboxState& state) {
    httplib::Server& login = state.host(Host::Login);
    httplib::Server& home = state.host(Host::Home);

    login.Get("/seller.htm", [&state](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(state.mutex);
        if (!signedInAccount(state, request).empty()) {
            response.set_redirect(state.baseUrl(Host::Home) + "/home2.html");
            return;
        }
        state.backOffice.returnUrl = request.get_param_value("return_url");
        response.set_redirect("/js/blank.html");
    });

    login.Get("/js/blank.html", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(signInForm(), "text/html; charset=utf-8");
    });

    login.Post("/login.do", [&state](const httplib::Request& request, httplib::Response& response) {
        const std::string account = request.get_param_value("loginId");
        const std::string password = request.get_param_value("password");
        std::lock_guard lock(state.mutex);
        const auto known = state.backOffice.passwords.find(QString::fromStdString(account).toLower().toStdString());
        if (account.empty() || known == state.backOffice.passwords.end() || known->second != password) {
            response.set_content(signInForm("Your account name or password is incorrect."), "text/html; charset=utf-8");
            return;
        }
        const std::string token = newToken();
        state.backOffice.sessions[token] = account;
        response.set_header("Set-Cookie", std::string(sessionCookieName) + "=" + token + "; Path=/");
        std::string target = state.backOffice.returnUrl;
        if (target.empty()) target = state.baseUrl(Host::Home) + "/home2.html";
        response.set_redirect("/xman_mt1.htm?return_url=" + httplib::detail::encode_query_param(target));
    });

    // The hop every successful sign-in passes; the page then goes on to the
    // address the seller came from.
    login.Get("/xman_mt1.htm", [](const httplib::Request& request, httplib::Response& response) {
        const std::string target = htmlEscape(request.get_param_value("return_url"));
        response.set_content("<html><head><meta http-equiv=\"refresh\" content=\"0; url=" + target +
                                 "\"></head><body>Signed in.</body></html>",
                             "text/html; charset=utf-8");
    });

    home.Get("/home2.html", [&state](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(state.mutex);
        const std::string account = signedInAccount(state, request);
        if (account.empty()) {
            response.set_redirect(state.baseUrl(Host::Login) + "/seller.htm");
            return;
        }
        response.set_content("<html><head><meta charset=\"utf-8\"><title>AliExpress</title></head><body>"
                             "<p>Welcome, " + htmlEscape(account) + "</p></body></html>",
                             "text/html; charset=utf-8");
    });
}

} // namespace velmora::sandbox
