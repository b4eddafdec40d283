// AliExpress product pages that arrive without their product: the served
// page holds an empty "window.runParams" and a script that asks a JSON
// address for the data and fills the object from its answer, as the
// marketplace's pages do since 2021. And the slider wall the marketplace
// puts in front of product pages for programs without a browser.
//
//   /spa/<lang>/item/<id>.html     the page; its query goes on to the data address
//   /spa/data/<lang>/<id>.json     the data, the same components as /<lang>/item/<id>.html
//       delay=MS    answers after MS milliseconds
//       fail=N      the first N requests of the address answer 503 (the
//                   page's script tries again, up to 4 times in all)
//       hang=1      never answers (until the sandbox stops)
//       wall=1      on the page: without the wall's cookie it leads to the wall
//   /_____tmd_____/punish?url=…    the wall: a click on the slider, in a page
//                   that is visible, sets the cookie and goes back to url

#include "sandbox/sitepagekit.h"

#include <QUrl>

namespace velmora::sandbox {

QString aliexpressComponentPage(const std::string& base, const std::string& language, int id, const QString& builder);
QString aliexpressComponentData(const std::string& base, const std::string& language, int id);

namespace {

const char* html = "text/html;charset=UTF-8";
const char* passCookie = "x5sec=passed";

// The page's own script: the data address with the page's query, tried
// again after a failed answer.
QString builderScript(const std::string& language, int id) {
    return QStringLiteral(
               "window.runParams = {};\n"
               "(function () {\n"
               "  var tries = 0;\n"
               "  function show(text) { document.getElementById('root').textContent = text; }\n"
               "  function again() { if (++tries < 4) setTimeout(load, 300); else show('Loading failed'); }\n"
               "  function load() {\n"
               "    var request = new XMLHttpRequest();\n"
               "    request.open('GET', '/spa/data/%1/%2.json' + location.search);\n"
               "    request.onload = function () {\n"
               "      if (request.status !== 200) return again();\n"
               "      var data = JSON.parse(request.responseText);\n"
               "      window.runParams = {data: data, csrfToken: 'x7k2p'};\n"
               "      show(data.productInfoComponent.subject);\n"
               "    };\n"
               "    request.onerror = again;\n"
               "    request.send();\n"
               "  }\n"
               "  load();\n"
               "})();\n")
        .arg(QString::fromStdString(language))
        .arg(id);
}

bool passedWall(const httplib::Request& request) {
    return request.get_header_value("Cookie").find(passCookie) != std::string::npos;
}

QString wallPage(const QString& back) {
    return QStringLiteral(
               "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>验证</title>\n<style>\n"
               "body{font-family:sans-serif;margin:0;padding:40px;background:#fff}\n"
               "h3{margin:0 0 24px 0;font-size:18px;color:#333}\n"
               "#nc_1__scale_text{position:relative;width:320px;height:40px;line-height:40px;background:#e8e8e8;"
               "color:#666;text-align:center;font-size:14px}\n"
               "#nc_1_n1z{position:absolute;left:0;top:0;width:44px;height:38px;line-height:38px;background:#fff;"
               "border:1px solid #ccc;cursor:pointer;color:#999}\n"
               "</style></head><body>\n"
               "<h3>访问验证：请按住滑块，拖动到最右边</h3>\n"
               "<div id=\"nc_1__scale_text\">请按住滑块，拖动到最右边"
               "<span id=\"nc_1_n1z\" class=\"nc_iconfont btn_slide\">&gt;&gt;</span></div>\n"
               "<script>\n"
               "document.getElementById('nc_1_n1z').addEventListener('click', function () {\n"
               "  if (document.visibilityState !== 'visible') return;\n"
               "  document.cookie = '%1; path=/';\n"
               "  location.replace(%2);\n"
               "});\n"
               "</script>\n</body></html>\n")
        .arg(QLatin1StringView(passCookie), QStringLiteral("\"") + back + QStringLiteral("\""));
}

} // namespace

void addAliexpressScriptedPages(SandboxState& state) {
    httplib::Server& server = state.host(Host::AliExpress);
    server.Get(R"(/spa/(en|es|fr|ru)/item/(\d+)\.html)", [&state](const httplib::Request& request,
                                                                  httplib::Response& response) {
        const std::string language = request.matches[1];
        const int id = std::stoi(request.matches[2]);
        if (id < 1 || id > kit::maxProduct) {
            response.status = 404;
            return;
        }
        if (kit::intParam(request, "wall", 0) == 1 && !passedWall(request)) {
            // Back to the page itself, by a path of this host only.
            const std::string back = request.target;
            response.set_redirect(
                "/_____tmd_____/punish?x5step=1&url=" +
                QUrl::toPercentEncoding(QString::fromStdString(back)).toStdString());
            return;
        }
        const QString page =
            aliexpressComponentPage(state.baseUrl(Host::AliExpress), language, id, builderScript(language, id));
        response.set_content(kit::utf8(page), html);
    });
    server.Get(R"(/spa/data/(en|es|fr|ru)/(\d+)\.json)", [&state](const httplib::Request& request,
                                                                  httplib::Response& response) {
        const int id = std::stoi(request.matches[2]);
        if (id < 1 || id > kit::maxProduct) {
            response.status = 404;
            return;
        }
        int answered = 0;
        {
            std::lock_guard lock(state.mutex);
            answered = state.dataRequests[request.target]++;
        }
        if (kit::intParam(request, "hang", 0) == 1) {
            kit::sleepUnlessStopping(state, 24 * 3600);
            response.status = 503;
            return;
        }
        kit::sleepUnlessStopping(state, kit::intParam(request, "delay", 0) / 1000.0);
        if (answered < kit::intParam(request, "fail", 0)) {
            response.status = 503;
            return;
        }
        response.set_content(
            kit::utf8(aliexpressComponentData(state.baseUrl(Host::AliExpress), request.matches[1], id)),
            "application/json;charset=UTF-8");
    });
    server.Get("/_____tmd_____/punish", [](const httplib::Request& request, httplib::Response& response) {
        QString back = QString::fromStdString(request.get_param_value("url"));
        // Only a path of this host: the wall leads nowhere else.
        if (!back.startsWith(u'/') || back.startsWith(QStringLiteral("//"))) back = QStringLiteral("/");
        back.replace(u'"', QStringLiteral("%22")).replace(u'\\', QStringLiteral("%5C")).replace(u'<', QStringLiteral("%3C"));
        response.set_content(kit::utf8(wallPage(back)), html);
    });
    for (const char* target : {"/spa/en/item/5.html?delay=800", "/spa/en/item/7.html?delay=300&fail=1",
                               "/spa/en/item/13.html?wall=1"})
        state.catalog.push_back({"aliexpress", "browser", Host::AliExpress, target});
}

} // namespace velmora::sandbox
