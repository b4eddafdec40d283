// The back office's category page (one script line per category, levels
// from 1), the attribute page of a leaf, and the language switch.

#include "sandbox/sandboxstate.h"

namespace velmora::sandbox {

namespace {

std::string categoryPage(const std::vector<SandboxCategory>& tree) {
    std::string page = "<html><head><script>\nvar cats = [];\n";
    int n = 0;
    for (const SandboxCategory& c : tree) {
        page += "var cat" + std::to_string(c.level) + "=new Category(c" + std::to_string(n++) + ", \"" +
                c.id.toStdString() + "\",\"" + c.name.toStdString() + "\",\"" + c.name.toStdString() + "\");\n";
    }
    return page + "</script></head><body></body></html>";
}

// A small attribute tree: a required list attribute with two values, one of
// which opens a sub-attribute, and an optional typed brand.
std::string attributeTree(const std::string& cateId) {
    // The leaf's id is appended to the brand's name, so category 102 gives "Brand 102".
    return R"~( [{"data":{"nodeType":"name","id":"284","value":"Gender","showType":"list_box","rules":["required"]},"nodes":[)~"
           R"~({"data":{"nodeType":"value","id":"611","value":"Women(女)"},"nodes":[]},)~"
           R"~({"data":{"nodeType":"value","id":"612","value":"Men(男)"},"nodes":[]}]},)~"
           R"~({"data":{"nodeType":"name","id":"2","value":"Brand )~" + cateId +
           R"~(","showType":"input_string","rules":[]},"nodes":[]}])~";
}

} // namespace

// Levels follow page order: each level-2 entry belongs to the nearest level-1 entry above it, so
// 101 and 102 sit under 100.
std::vector<SandboxCategory> smallCategoryTree() {
    return {
        {1, QStringLiteral("100"), QStringLiteral("Apparel")},
        {2, QStringLiteral("101"), QStringLiteral("Belts\\\\ and Buckles")},
        {2, QStringLiteral("102"), QStringLiteral("Scarves")},
        {1, QStringLiteral("200"), QStringLiteral("Toys")},
    };
}

void addCategoryRoutes(SandboxState& state) {
    // officePage sends a caller without a sign-in to the login site, so this handler only runs for
    // a signed-in account.
    officePage(state, "GET", "/wsproduct/product_cat_iframe.htm",
               [&state](const std::string&, const httplib::Request&, httplib::Response& response) {
                   std::lock_guard lock(state.mutex);
                   response.set_content(categoryPage(state.backOffice.categories), "text/html; charset=utf-8");
               });

    officePage(state, "GET", "/wsproduct/postProductAjax.htm",
               [&state](const std::string&, const httplib::Request& request, httplib::Response& response) {
                   const std::string id = request.get_param_value("catId");
                   bool leaf = false;
                   std::string attributes;
                   {
                       std::lock_guard lock(state.mutex);
                       const auto& tree = state.backOffice.categories;
                       // No break: with duplicate ids the last match decides both leaf and
                       // attributes.
                       for (size_t i = 0; i < tree.size(); ++i) {
                           if (tree[i].id.toStdString() != id) continue;
                           // A category is a leaf when it is last or the next entry is not deeper.
                           // In the small tree 100 is followed by level 2 and so is not a leaf;
                           // 102 and 200 are leaves.
                           leaf = i + 1 == tree.size() || tree[i + 1].level <= tree[i].level;
                           attributes = tree[i].attributes.isEmpty() ? attributeTree(id) : tree[i].attributes.toStdString();
                       }
                   }
                   // An unknown id also leaves leaf false and gets this page.
                   if (!leaf) {
                       response.set_content("<html><body>No such category</body></html>", "text/html; charset=utf-8");
                       return;
                   }
                   // The attribute JSON is spliced in as a script literal assigned to systemAttr.
                   response.set_content("<script>function build(){ var o = {}; o.rules = [1]; o.systemAttr =" + attributes +
                                            ";\n    return o; }</script>",
                                        "text/html; charset=utf-8");
               });

    officePage(state, "GET", "/set_language.htm",
               [&state](const std::string& account, const httplib::Request& request, httplib::Response& response) {
                   std::lock_guard lock(state.mutex);
                   // Stored per account; a later call overwrites it, and a missing parameter
                   // stores an empty string.
                   state.backOffice.languages[account] = request.get_param_value("language");
                   response.set_content("<html><body>Language set.</body></html>", "text/html; charset=utf-8");
               });
}

} // namespace velmora::sandbox
