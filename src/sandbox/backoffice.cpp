// The seller back office: every page wants the session cookie of a sign-in at
// the login site and sends the seller there without it. Every request to the
// login site, the home, the back office, the file upload and the picture host
// is recorded with its body, so that tests read exactly what was sent.

#include "sandbox/sandboxstate.h"

namespace velmora::sandbox {

namespace {

std::string htmlText(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '&') out += "&amp;";
        else out += c;
    }
    return out;
}

} // namespace

void officePage(SandboxState& state, const std::string& method, const std::string& path, OfficeHandler handler) {
    auto wrapped = [&state, handler = std::move(handler)](const httplib::Request& request,
                                                          httplib::Response& response) {
        std::string account;
        {
            std::lock_guard lock(state.mutex);
            account = signedInAccount(state, request);
        }
        if (account.empty()) {
            response.set_redirect(state.baseUrl(Host::Login) + "/seller.htm");
            return;
        }
        handler(account, request, response);
    };
    httplib::Server& office = state.host(Host::BackOffice);
    if (method == "POST")
        office.Post(path, wrapped);
    else
        office.Get(path, wrapped);
}

void addBackOfficeRoutes(SandboxState& state) {
    for (Host h : {Host::Login, Host::Home, Host::BackOffice, Host::Upload, Host::PictureBank}) {
        state.host(h).set_post_routing_handler([&state](const httplib::Request& request, httplib::Response&) {
            std::string body = request.body;
            // A multipart body arrives parsed; its parts are recorded one per line.
            for (const auto& [name, file] : request.files)
                body += name + "=" + (file.filename.empty() ? file.content : "<file " + file.filename + ">") + "\n";
            std::lock_guard lock(state.mutex);
            state.backOffice.requests.append(recordOf(request, body));
        });
    }

    httplib::Server& office = state.host(Host::BackOffice);
    // The page that tells whether the seller is signed in: it names the account.
    office.Get("/wsproduct/login_check.htm", [&state](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(state.mutex);
        const std::string account = signedInAccount(state, request);
        if (account.empty()) {
            response.set_content("<html><body><p>Please sign in.</p></body></html>", "text/html; charset=utf-8");
            return;
        }
        response.set_content("<html><body><p class=\"account\">" + htmlText(account) + "</p></body></html>",
                             "text/html; charset=utf-8");
    });

}

} // namespace velmora::sandbox
