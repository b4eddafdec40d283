// GET /_catalog: the sample addresses of every site, so that scripts and
// tests find pages to collect:
//   {"taobao": {"products": [...], "lists": [...], "stores": [...]}, ...}
// AliExpress also lists "browser": product pages that build their data in
// the browser, and one behind the slider wall.

#include "sandbox/sandboxstate.h"

#include "common/json.h"

namespace velmora::sandbox {

void addCatalogRoute(SandboxState& state) {
    state.server.Get("/_catalog", [&state](const httplib::Request&, httplib::Response& response) {
        Dict catalog;
        for (const CatalogEntry& entry : state.catalog) {
            const QString site = QString::fromStdString(entry.site);
            Dict kinds = catalog.value(site).toDict();
            for (const char* kind : {"products", "lists", "stores"}) {
                if (!kinds.contains(QLatin1StringView(kind))) kinds.set(QLatin1StringView(kind), List());
            }
            List addresses = kinds.value(QString::fromStdString(entry.kind)).toList();
            addresses.append(QString::fromStdString(state.baseUrl(entry.host) + entry.target));
            kinds.set(QString::fromStdString(entry.kind), addresses);
            catalog.set(site, kinds);
        }
        response.set_content(json::toJson(Value(catalog)).toStdString(), "application/json; charset=utf-8");
    });
}

} // namespace velmora::sandbox
