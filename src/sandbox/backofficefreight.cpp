// The seller's lists on the back office's product-posting page (selling
// units, product groups, freight templates), the freight template list,
// the template create/save form and a product's freight XML.

#include "sandbox/sandboxstate.h"

#include <QString>

namespace velmora::sandbox {

namespace {

// Selling units as the posting page writes them: no blank before ">".
const char* const units[][2] = {
    {"100000015", "件/个 (piece/pieces)"},
    {"100000013", "双 (pair/pairs)"},
    {"100000003", "箱 (box/boxes)"},
    {"100000017", "套 (set/sets)"},
};

// The product form of a new product: its tokens, the picture bank's space
// and the seller's lists.
std::string postingPage(const SellerData& data) {
    // The page is assembled in a fixed order: the form tokens, then the unit select, then the
    // group select, then the freight template list.
    std::string page = "<html><head><meta charset=\"utf-8\"><title>Post a product</title></head><body>\n"
                       "<form id=\"post-form\" method=\"post\">\n" +
                       formTokens(data) + "<select name=\"productUnit\">\n";
    // Only unit 100000015 is marked selected, so piece is the default unit; its option is written
    // with a blank before ">" and the others are not.
    for (const auto& unit : units)
        page += std::string("<option value=\"") + unit[0] + (std::string(unit[0]) == "100000015" ? "\" selected >" : "\">") +
                unit[1] + "</option>\n";
    // The group select opens with an empty-valued prompt option, and each group option carries a
    // blank before ">".
    page += "</select>\n<select name=\"groupId\">\n<option value=\"\" >请选择产品组</option>\n";
    for (const auto& [id, name] : data.groups)
        page += "<option value=\"" + id + "\" >" + name + "</option>\n";
    page += "</select>\n<ul class=\"freight\">\n";
    // Each template is written as an li element with the template id in rel and its name in both
    // title and text. Names go in as stored, without escaping.
    for (const auto& [id, name] : data.templates)
        page += "<li rel=\"" + id + "\" title=\"" + name + "\" extfreight=\"true\">" + name + "</li>\n";
    page += "</ul>\n</form></body></html>";
    return page;
}

// The page has one table row per template, linking to the edit page with the template id. The name
// is written twice, once in title and once padded by blanks inside the anchor.
std::string templateList(const SellerData& data) {
    std::string page = "<html><head><meta charset=\"utf-8\"></head><body><table>\n";
    for (const auto& [id, name] : data.templates)
        page += "<tr><td><a href=\"/wsproduct/freight/edit_freight_template.htm?id=" + id + "\" title=\"" + name +
                "\"> " + name + " </a></td></tr>\n";
    return page + "</table></body></html>";
}

} // namespace

// Returns the seller record for an account, creating it on first use. Every shown caller holds
// state.mutex before calling.
SellerData& sellerData(SandboxState& state, const std::string& account) {
    // The account is lowercased, so logins that differ only in case reach the same seller.
    std::string key = QString::fromStdString(account).toLower().toStdString();
    const auto store = state.backOffice.storeOf.find(key);
    // If storeOf maps the lowercased account, its value is used as the key unchanged, so several
    // accounts can share one seller record.
    if (store != state.backOffice.storeOf.end()) key = store->second;
    auto found = state.backOffice.sellers.find(key);
    if (found != state.backOffice.sellers.end()) return found->second;
    SellerData& data = state.backOffice.sellers[key];
    // The first group name is kept as this literal text, entities and backslash included;
    // postingPage writes it out as is.
    data.groups = {{"211", "Men\\&#39;s &amp; Boys"}, {"212", "Summer dresses"}};
    data.templates = {{"1001", "Free shipping"}, {"1002", "EMS only"}};
    // Also adds the sample listings and their photo paths to the shared photo store.
    makeSampleListings(state, data);
    return data;
}

// Registers three back-office routes through officePage, which hands each handler the account.
void addFreightRoutes(SandboxState& state) {
    officePage(state, "GET", "/wsproduct/post_wholesale_product.htm",
               [&state](const std::string& account, const httplib::Request&, httplib::Response& response) {
                   std::lock_guard lock(state.mutex);
                   SellerData& data = sellerData(state, account);
                   // A fresh token is issued on every load, so a later product post must carry the
                   // token of the most recent page.
                   issueTokens(state, data);
                   response.set_content(postingPage(data), "text/html; charset=utf-8");
               });

    // The list page issues no tokens, so opening it leaves any pending post page valid.
    officePage(state, "GET", "/wsproduct/freight/freight_template_list.htm",
               [&state](const std::string& account, const httplib::Request&, httplib::Response& response) {
                   std::lock_guard lock(state.mutex);
                   response.set_content(templateList(sellerData(state, account)), "text/html; charset=utf-8");
               });

    // Creates a template (event_submit_do_create) named by _fmw.f._0.n, or
    // saves the one of ?templateId= (event_submit_do_update).
    officePage(state, "POST", "/wsproduct/freight/save_freight_template.htm",
               [&state](const std::string& account, const httplib::Request& request, httplib::Response& response) {
                   std::lock_guard lock(state.mutex);
                   SellerData& data = sellerData(state, account);
                   // For a create this id is replaced by a newly numbered one.
                   std::string id = request.get_param_value("templateId");
                   if (request.has_param("event_submit_do_create")) {
                       const std::string name = request.get_param_value("_fmw.f._0.n");
                       // A create with no name answers failure and creates nothing.
                       if (name.empty()) {
                           response.set_content("{\"success\":false}", "application/json");
                           return;
                       }
                       // Ids come from the seller's own counter, so two sellers can hold templates
                       // with the same id.
                       id = std::to_string(data.nextId++);
                       data.templates.emplace_back(id, name);
                   } else {
                       // An update needs the query's templateId to name an existing template and
                       // the form's _fmw.f._0.i field to repeat that id. A missing templateId is
                       // read as empty and fails here.
                       bool known = false;
                       for (const auto& t : data.templates)
                           known = known || t.first == id;
                       if (!known || request.get_param_value("_fmw.f._0.i") != id) {
                           response.set_content("{\"success\":false}", "application/json");
                           return;
                       }
                   }
                   // The whole raw body is kept; freightXmlOf later reads its logistics_ fields.
                   // An update replaces the body but leaves the template's name unchanged.
                   data.templateBodies[id] = request.body;
                   // The id goes into the JSON unquoted, as a number; every id reaching this line
                   // is digits from the counter or an existing template's id.
                   response.set_content("{\"success\":true,\"templateId\":" + id + "}", "application/json");
               });
}

} // namespace velmora::sandbox
