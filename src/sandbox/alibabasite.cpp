// The Alibaba and AliExpress hosts: product pages in three shapes (one price
// block without option names; two options with quantity tiers; a single
// option sold by lots), stores whose product lists run over three pages
// with product groups and summaries, a group page, the store search, the
// freight service's XML, pictures, and the pages a collector must survive:
// one that links back to itself, an empty one, a slow one and a missing one.
// Both hosts serve the same pages except for the price blocks: AliExpress
// shows each option's tier table twice, Alibaba once.

#include "sandbox/sitepagekit.h"

namespace velmora::sandbox {

namespace {

using kit::emptyProduct;
using kit::intParam;
using kit::maxProduct;
using kit::sleepUnlessStopping;
using kit::slowProduct;

// The sample store: products 101 to 109, three a page, in two groups.
constexpr int storeId = 1234;
// The store's product range is ids 101 to 109. storeProducts walks it, and the list pages split it
// perPage at a time.
constexpr int storeFirst = 101;
constexpr int storeLast = 109;
constexpr int perPage = 3;
// These group numbers appear as data-gid and data-group values, and as the part after the
// underscore in group addresses, e.g. "1234_11".
constexpr int casesGroup = 11;
constexpr int standsGroup = 12;

// Indexed by id % 3, this picks the material word for the title, keywords and Material property.
// For example, 101 % 3 = 2 gives "PC".
const char* const materials[] = {"Silicone", "TPU", "PC"};

// One quantity tier. min and max are whole quantities, price is written as given, and days fills
// the fourth cell of the row.
struct Tier {
    int min, max;
    const char* price;
    int days;
};
// The Black tiers run 1–999 in three steps. The Blue tiers stop at 99 after two steps, so the two
// options have different numbers of rows.
const Tier blackTiers[] = {{1, 9, "12.50", 3}, {10, 49, "11.00", 5}, {50, 999, "9.80", 7}};
const Tier blueTiers[] = {{1, 9, "13.50", 3}, {10, 99, "12.00", 5}};

const char* html = "text/html;charset=UTF-8";

QString number(int n) {
    return QString::number(n);
}

QString productTitle(int id) {
    return QString::fromLatin1(materials[id % 3]) + QStringLiteral(" Phone Case for iPhone Style ") +
           number(id);
}

// Odd ids fall in the cases group and even ids in the stands group. That puts 101, 103, 105, 107
// and 109 in group 11 and 102 to 108 in group 12.
int groupOf(int id) {
    return id % 2 ? casesGroup : standsGroup;
}

// Writes one table row per tier, with four cells: min, max, price and days. Nothing is added for a
// count of zero.
QString tierRows(const Tier* tiers, size_t count) {
    QString rows;
    for (size_t i = 0; i < count; ++i)
        rows += QStringLiteral("<tr class=\"tier\"><td>") + number(tiers[i].min) +
                QStringLiteral("</td><td>") + number(tiers[i].max) + QStringLiteral("</td><td>") +
                QString::fromLatin1(tiers[i].price) + QStringLiteral("</td><td>") + number(tiers[i].days) +
                QStringLiteral("</td></tr>\n");
    return rows;
}

// The price area by shape: id % 3 == 0 one block without option names,
// 1 two options (with a sample row of quantity 0), 2 one named option.
QString priceArea(int id, bool twice) {
    // The twice flag doubles only the rows of named options. Shape 0 has no option names, so its
    // single table is never doubled.
    const size_t blacks = std::size(blackTiers);
    const size_t blues = std::size(blueTiers);
    QString area = QStringLiteral("<div class=\"price-area\">\n");
    switch (id % 3) {
    case 0:
        area += QStringLiteral("<table class=\"tiers\">\n") + tierRows(blackTiers, blacks) +
                QStringLiteral("</table>\n");
        break;
    case 1: {
        area += QStringLiteral(
            "<ul class=\"sku-options\"><li><span class=\"sku-option\" title=\"Black\">Black</span></li>"
            "<li><span class=\"sku-option\" title=\"Kid&#39;s &quot;Blue&quot;\">Kid&#39;s "
            "&quot;Blue&quot;</span></li></ul>\n");
        // The sample row of zeros always comes first. For id 1, AliExpress gets 1 + 3 + 3 + 2 + 2
        // = 11 rows and Alibaba gets 1 + 3 + 2 = 6.
        const QString sample =
            QStringLiteral("<tr class=\"tier\"><td>0</td><td>0</td><td>0.00</td><td>0</td></tr>\n");
        const QString black = tierRows(blackTiers, blacks);
        const QString blue = tierRows(blueTiers, blues);
        area += QStringLiteral("<table class=\"tiers\">\n") + sample + black + (twice ? black : QString()) +
                blue + (twice ? blue : QString()) + QStringLiteral("</table>\n");
        break;
    }
    default:
        // The single Standard option has the Black tiers as its rows: 3 on Alibaba and 6 on
        // AliExpress.
        area +=
            QStringLiteral(
                "<ul class=\"sku-options\"><li><span class=\"sku-option\" title=\"Standard\">Standard</span>"
                "</li></ul>\n<table class=\"tiers\">\n") +
            tierRows(blackTiers, blacks) + (twice ? tierRows(blackTiers, blacks) : QString()) +
            QStringLiteral("</table>\n");
        break;
    }
    return area + QStringLiteral("</div>\n");
}

// Builds a full product page from the base URL. The head, breadcrumb, title, pictures script,
// price area, parameters, properties, two choices and description follow a fixed order.
QString productPage(const std::string& base, int id, bool twice) {
    const QString host = QString::fromStdString(base);
    const QString sid = number(id);
    const QString material = QString::fromLatin1(materials[id % 3]);
    QString page = QStringLiteral("<!DOCTYPE html>\n<html><head>\n<meta http-equiv=\"Content-Type\" "
                                  "content=\"text/html; charset=utf-8\">\n<title>") +
                   productTitle(id) +
                   QStringLiteral(" | Wholesale</title>\n<meta name=\"keywords\" content=\"Velmora PC") +
                   sid + QStringLiteral(",phone case &amp; cover,") + material.toLower() +
                   QStringLiteral(" case\">\n</head><body>\n");
    page += QStringLiteral(
        "<div class=\"ui-breadcrumb\"><a href=\"/\">Home</a> &gt; "
        "<a class=\"cate\" href=\"/category/509.html\">Cellphones &amp; Telecommunications</a> &gt; "
        "<a class=\"cate\" href=\"/category/100001205.html\">Mobile Phone Accessories</a> &gt; "
        "<a class=\"cate\" href=\"/category/380230.html\">Phone Case &amp; Covers</a></div>\n");
    page += QStringLiteral("<h1 class=\"product-name\" itemprop=\"name\">\n") + productTitle(id) +
            QStringLiteral("\n</h1>\n");
    page += QStringLiteral("<a class=\"store-search\" href=\"/store/") + number(storeId) +
            QStringLiteral("/search\">Search in this store</a>\n");
    page += QStringLiteral("<script>window.runParams = {};\nwindow.runParams.imageBigViewURL=[\n");
    for (int k = 1; k <= 3; ++k)
        page += QStringLiteral("\"") +
                (k == 2 ? QStringLiteral("//") + host.mid(host.indexOf(u'/') + 2) : host) +
                QStringLiteral("/kf/") + sid + u'-' + number(k) + QStringLiteral(".jpg\"") +
                QString(k < 3 ? QStringLiteral(",\n") : QStringLiteral("\n"));
    page += QStringLiteral("];</script>\n");
    page += priceArea(id, twice);
    page += QStringLiteral("<dl class=\"product-params\">\n<dt>Unit Type:</dt>");
    // Shape 2 (id % 3 == 2) is sold in pairs, with data-lot 5. The others are sold by the piece,
    // with an empty data-lot.
    if (id % 3 == 2)
        page += QStringLiteral("<dd class=\"unit\" data-lot=\"5\">pair</dd>\n");
    else
        page += QStringLiteral("<dd class=\"unit\" data-lot=\"\">piece</dd>\n");
    // The weight text is "0." followed by 10 + id % 80, so id 1 gives "0.11kg" and id 85 gives
    // "0.15kg". The box height is 1 + id % 4, which runs from 1 to 4 cm.
    page += QStringLiteral("<dt>Package Weight:</dt><dd class=\"weight\">0.") + number(10 + id % 80) +
            QStringLiteral("kg</dd>\n<dt>Package Size:</dt><dd class=\"size\">16cm x 9cm x ") +
            number(1 + id % 4) + QStringLiteral("cm</dd>\n</dl>\n");
    page += QStringLiteral("<ul class=\"product-property-list util-clearfix\">\n");
    // Writes each property value twice, in the title attribute and as text. The class names are
    // spelled "propery" exactly as the helper writes them.
    const auto property = [](const QString& name, const QString& value) -> QString {
        return QStringLiteral("<li class=\"property-item\"><span class=\"propery-title\">") + name +
               QStringLiteral(":</span><span class=\"propery-des\" title=\"") + value +
               QStringLiteral("\">") + value + QStringLiteral("</span></li>\n");
    };
    page += property(QStringLiteral("Brand Name"), QStringLiteral("Velmora"));
    page += property(QStringLiteral("Compatible Brand"), QStringLiteral("Apple iPhones"));
    page += property(QStringLiteral("Material"), material);
    page += property(QStringLiteral("Model Number"), QStringLiteral("PC") + sid);
    // Also a choice below: the values of the choice win.
    page += property(QStringLiteral("Color"), QStringLiteral("Black"));
    page += QStringLiteral("</ul>\n");
    // The Color choice repeats Black from the property list and adds two values. The first value,
    // Black, matches the Black the property list gives.
    page +=
        QStringLiteral("<dl class=\"sku-prop\"><dt>Color:</dt><dd><span class=\"sku-value\">Black</span>"
                       "<span class=\"sku-value\">White</span><span class=\"sku-value\">Kid&#39;s Blue</span>"
                       "</dd></dl>\n");
    // The Fits choice puts a value made of a single space between its two models.
    page += QStringLiteral(
        "<dl class=\"sku-prop\"><dt>Fits:</dt><dd><span class=\"sku-value\">iPhone 11</span>"
        "<span class=\"sku-value\"> </span><span class=\"sku-value\">iPhone 12</span></dd></dl>\n");
    // The description picture uses the full base URL. The block ends with a marker comment after
    // the closing div.
    page += QStringLiteral("<div class=\"description\"><p>Description ") + sid +
            QStringLiteral(" &amp; details</p>\n<p><img src=\"") + host + QStringLiteral("/kf/desc-") + sid +
            QStringLiteral(".jpg\" alt=\"detail\"></p></div><!--description-->\n");
    page += QStringLiteral("</body></html>\n");
    return page;
}

// Lists the store's two groups. Each link goes to "/store/group/<name>/1234_<group>.html", and the
// route that serves these addresses reads only the group number.
QString groupLinks() {
    return QStringLiteral(
               "<ul class=\"group-list\"><li><a class=\"group-link\" href=\"/store/group/Phone-Cases/") +
           number(storeId) + u'_' + number(casesGroup) + QStringLiteral(".html\" data-gid=\"") +
           number(casesGroup) +
           QStringLiteral("\">Phone Cases</a></li><li><a class=\"group-link\" href=\"/store/group/Stands/") +
           number(storeId) + u'_' + number(standsGroup) + QStringLiteral(".html\" data-gid=\"") +
           number(standsGroup) + QStringLiteral("\">Stands &amp; Holders</a></li></ul>\n");
}

// Writes one list entry. It has a protocol-relative link
// "/store/product/Phone-Case-<id>/1234_<id>.html" whose data-group is set from groupOf. The
// summary breaks lines with both "<br/>" and "<br >".
QString productEntry(const std::string& base, int id) {
    const QString host = QString::fromStdString(base);
    return QStringLiteral("<li class=\"product\"><a class=\"product-title\" href=\"//") +
           host.mid(host.indexOf(u'/') + 2) + QStringLiteral("/store/product/Phone-Case-") + number(id) +
           u'/' + number(storeId) + u'_' + number(id) + QStringLiteral(".html\" data-group=\"") +
           number(groupOf(id)) + QStringLiteral("\">") + productTitle(id) +
           QStringLiteral("</a><div class=\"summary\">Case ") + number(id) +
           QStringLiteral(" for daily use<br/>Fits &amp; protects<br >well</div></li>\n");
}

// A list of the store's products ids, perPage a page, with a link to the
// next page while there is one (the link carries the query of the page).
QString listPage(const std::string& base, const std::vector<int>& ids, int pageNo, const std::string& next) {
    QString page = QStringLiteral("<html><head><meta charset=\"utf-8\"><title>Store</title></head><body>\n") +
                   groupLinks() + QStringLiteral("<ul class=\"items-list\">\n");
    // A page number of zero or below is clamped to the first page. For page 3 over nine ids, from
    // is 6, so the entries are ids 107–109, and 6 + 3 is not below 9, so no Next link is written.
    const size_t from = size_t(std::max(0, (pageNo - 1) * perPage));
    for (size_t i = from; i < std::min(ids.size(), from + perPage); ++i)
        page += productEntry(base, ids[i]);
    page += QStringLiteral("</ul>\n<div class=\"ui-pagination\">");
    // The next argument must end ready for another parameter. The store routes pass "…?g=y&amp;",
    // which gives hrefs like "…?g=y&amp;page=2". A page past the end lists nothing and has no
    // link.
    if (from + perPage < ids.size())
        page += QStringLiteral("<a class=\"ui-pagination-next\" href=\"") + QString::fromStdString(next) +
                QStringLiteral("page=") + number(pageNo + 1) + QStringLiteral("\">Next</a>");
    page += QStringLiteral("</div></body></html>\n");
    return page;
}

// Group 0 means the whole store (nine ids, three pages). Group 11 gives five ids over two pages
// and group 12 gives four over two pages. Any other number gives an empty list.
std::vector<int> storeProducts(int group) {
    std::vector<int> ids;
    for (int id = storeFirst; id <= storeLast; ++id)
        if (group == 0 || groupOf(id) == group) ids.push_back(id);
    return ids;
}

// The freight service: three carriers, one of them free; product ids that
// end in 3 get a page that is no freight XML, unknown ones a 404.
std::string freightAnswer(int id) {
    // Id 13 gets the non-XML page. Otherwise the ePacket discount is 10 + id % 50, e.g. 14 for id
    // 4. The EMS name is padded with spaces and the DHL discount is empty.
    if (id % 10 == 3) return "<html><body>busy</body></html>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<list>\n"
           "<freight><company> EMS </company><discount>100</discount></freight>\n"
           "<freight><company>ePacket</company><discount>" +
           std::to_string(10 + id % 50) +
           "</discount></freight>\n"
           "<freight><company>DHL</company><discount></discount></freight>\n</list>\n";
}

// Registers the shared routes on one host and adds its catalog entries. The host decides only the
// twice flag and the base URL the pages are written with.
void addSite(SandboxState& state, Host host, const std::string& site) {
    httplib::Server& server = state.host(host);
    const bool twice = host == Host::AliExpress;

    // The order of the checks matters. The empty product returns an empty 200 before any range
    // check, and the slow product waits "seconds" (default 2) first. After that it is served even
    // when it lies above maxProduct.
    const auto product = [&state, host, twice](int id, const httplib::Request& request,
                                               httplib::Response& response) {
        if (id == emptyProduct) return response.set_content(std::string(), html);
        if (id == slowProduct) sleepUnlessStopping(state, intParam(request, "seconds", 2));
        if (id < 1 || (id > maxProduct && id != slowProduct)) {
            response.status = 404;
            return response.set_content("not found", "text/plain");
        }
        response.set_content(productPage(state.baseUrl(host), id, twice).toStdString(), html);
    };
    // This route and the next two map three address shapes to the same product handler, e.g.
    // "/item/7.html", "/item/any-name/7.html" and "/product-gs/7-P-wholesalers.html".
    server.Get(R"(/item/(\d+)\.html)",
               [product](const httplib::Request& request, httplib::Response& response) {
                   product(std::stoi(request.matches[1]), request, response);
               });
    server.Get(R"(/item/[^/]+/(\d+)\.html)",
               [product](const httplib::Request& request, httplib::Response& response) {
                   product(std::stoi(request.matches[1]), request, response);
               });
    server.Get(R"(/product-(?:gs|fm)/(\d+)-P-wholesalers\.html)",
               [product](const httplib::Request& request, httplib::Response& response) {
                   product(std::stoi(request.matches[1]), request, response);
               });
    // The picture is chosen by hashing the request path modulo the number of stored pictures. A
    // given path gets the same bytes throughout a run, and different paths may share bytes.
    server.Get(R"(/kf/.*\.jpg)", [&state](const httplib::Request& request, httplib::Response& response) {
        const std::string& bytes =
            state.pictures[std::hash<std::string>{}(request.path) % state.pictures.size()];
        response.set_content(bytes, "image/jpeg");
    });
    // The store's whole list, three pages.
    server.Get(R"(/store/(\d+)/all-wholesale-products\.html)", [&state, host](const httplib::Request& request,
                                                                              httplib::Response& response) {
        // Any other store number gets a 404 with no body.
        if (std::stoi(request.matches[1]) != storeId) {
            response.status = 404;
            return;
        }
        // The next prefix escapes its ampersand because it is pasted into an href, and the handler
        // adds "page=N" after it.
        const std::string next =
            "/store/" + std::to_string(storeId) + "/all-wholesale-products.html?g=y&amp;";
        response.set_content(
            listPage(state.baseUrl(host), storeProducts(0), intParam(request, "page", 1), next).toStdString(),
            html);
    });
    // One product group of the store.
    server.Get(R"(/store/group/[^/]+/(\d+)_(\d+)\.html)",
               [&state, host](const httplib::Request& request, httplib::Response& response) {
                   // The store number in the first capture is ignored; only the group decides the
                   // list. request.path holds no query, so the Next link does not pile up old page
                   // parameters.
                   const int group = std::stoi(request.matches[2]);
                   const std::string next = request.path + "?g=y&amp;";
                   response.set_content(
                       listPage(state.baseUrl(host), storeProducts(group), intParam(request, "page", 1), next)
                           .toStdString(),
                       html);
               });
    // The store search: the product of the number in the search text and the
    // one after it, so that a reader must pick its own product.
    server.Get(R"(/store/(\d+)/search)", [&state, host](const httplib::Request& request,
                                                        httplib::Response& response) {
        // The id is the first run of digits in SearchText, so "case 105" gives 105, and the list
        // shows 106 before 105. With no digits, or a run that is zero, the list is empty. Ids are
        // not limited to the store's range.
        const std::string text = request.get_param_value("SearchText");
        const size_t digits = text.find_first_of("0123456789");
        const int id = digits == std::string::npos ? 0 : std::atoi(text.c_str() + digits);
        const std::vector<int> ids = id > 0 ? std::vector<int>{id + 1, id} : std::vector<int>{};
        response.set_content(listPage(state.baseUrl(host), ids, 1, std::string()).toStdString(), html);
    });
    server.Get("/freight.htm", [](const httplib::Request& request, httplib::Response& response) {
        // A product the service does not know (a saved real page's) has no freight.
        const int id = intParam(request, "productid", 0);
        if (id < 1 || id > maxProduct) {
            response.status = 404;
            return;
        }
        response.set_content(freightAnswer(id), "text/xml;charset=UTF-8");
    });
    // A list whose next page is itself.
    server.Get("/loop.html", [&state, host](const httplib::Request&, httplib::Response& response) {
        // The page holds product 1 and a Next link back to this same path with a query added. A
        // collector that follows Next without remembering pages never stops.
        const QString page =
            QStringLiteral("<html><body><ul>") + productEntry(state.baseUrl(host), 1) +
            QStringLiteral("</ul><a class=\"ui-pagination-next\" href=\"/loop.html?g=y\">Next</a>"
                           "</body></html>");
        response.set_content(page.toStdString(), html);
    });
    server.Get("/empty.html", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(std::string(), html);
    });
    // Pages a test hands over (saved real pages), as bytes.
    kit::serveSavedPages(state, host);

    // Products 1–4 give one product page of each shape (1, 2 and 3 cover id % 3), plus a repeat of
    // shape 1. The special ids, lists and store pages follow.
    for (int id : {1, 2, 3, 4})
        state.catalog.push_back({site, "products", host, "/item/" + std::to_string(id) + ".html"});
    state.catalog.push_back({site, "products", host, "/item/" + std::to_string(emptyProduct) + ".html"});
    state.catalog.push_back({site, "products", host, "/item/" + std::to_string(slowProduct) + ".html"});
    state.catalog.push_back({site, "lists", host, "/loop.html"});
    state.catalog.push_back({site, "lists", host, "/empty.html"});
    state.catalog.push_back({site, "stores", host, "/store/" + std::to_string(storeId)});
    state.catalog.push_back(
        {site, "stores", host,
         "/store/group/Phone-Cases/" + std::to_string(storeId) + "_" + std::to_string(casesGroup) + ".html"});
}

} // namespace

// Today's AliExpress pages, in aliexpresscomponents.cpp; the ones that
// build their data in the browser and the wall, in aliexpressscripted.cpp.
void addAliexpressComponentPages(SandboxState& state);
void addAliexpressScriptedPages(SandboxState& state);
// Alibaba.com's product-detail pages and supplier lists, in alibabacomsite.cpp.
void addAlibabaComPages(SandboxState& state);

// Fills both generic hosts first and then adds the newer AliExpress and Alibaba.com pages.
// cpp-httplib tries a host's GET handlers in registration order, so where two patterns match the
// same path, the one registered first answers.
void addAlibabaRoutes(SandboxState& state) {
    addSite(state, Host::Alibaba, "alibaba");
    addSite(state, Host::AliExpress, "aliexpress");
    addAliexpressComponentPages(state);
    addAliexpressScriptedPages(state);
    addAlibabaComPages(state);
}

} // namespace velmora::sandbox
