// The eBay hosts: listing pages in the shapes the site has used (picture
// objects with "src" or the carousel's maxImageUrl/displayImgUrl, "no
// picture" placeholders, item specifics given as HTML), ordinary result
// pages over several pages on the main host, store result pages with groups
// on the stores host, and the pages a collector must survive: one that links
// back to itself, an empty one and a slow one. Listings with their
// description in a frame and in the newer layouts: ebaylayouts.cpp.

#include "sandbox/ebaylayouts.h"
#include "sandbox/sitepagekit.h"

namespace velmora::sandbox {

namespace {

using namespace kit;

// Content type for every HTML response in this file, empty bodies included.
const char* const html = "text/html; charset=utf-8";
// One name shared by the store route's path, the store pages' next links and the two store catalog
// entries, so they stay in step.
constexpr auto storeName = "velmora-watches";

QString watchTitle(int id) {
    return QStringLiteral("Velmora Quartz Watch Steel Model ") + QString::number(id);
}

// Adds id % 50 to 19 and appends ".99": id 7 gives "26.99" and id 50 gives "19.99", so prices
// repeat every 50 ids between 19.99 and 68.99.
QString watchPrice(int id) {
    return QString::number(19 + id % 50) + QStringLiteral(".99");
}

// The carousel escapes its slashes as \u002F.
QString escapedSlashes(const QString& address) {
    return QString(address).replace(u'/', QStringLiteral("\\u002F"));
}

// A listing whose pictures are all placeholders, under a catch-all category.
constexpr int placeholderProduct = 9003;

// Three shapes: plain "src" objects (even ids); the carousel's objects with
// a placeholder among them and specifics given as HTML (odd ids); and the
// placeholder listing.
QString listingPage(const QString& host, int id) {
    const QString sid = QString::number(id);
    // The placeholder id takes shape 2 even though it is odd. Any other id takes shape 0 when even
    // and shape 1 when odd. The route returns 404 for ids below 1 before this is called, so id % 2
    // is never negative here.
    const int shape = id == placeholderProduct ? 2 : id % 2;
    QString page = QStringLiteral("<!DOCTYPE html><html><head><title>") + watchTitle(id) +
                   QStringLiteral(" | eBay</title></head>\n<body>\n");
    page += QStringLiteral("<ul itemscope=\"\" itemtype=\"http://schema.org/BreadcrumbList\">\n");
    // Only the placeholder listing gets the catch-all trail. The crumbs keep their HTML entities
    // as the page serves them.
    const QStringList crumbs =
        shape == 2 ? QStringList{QStringLiteral("Watches"), QStringLiteral("Other Watches"),
                                 QStringLiteral("Mother of Pearl Watches")}
                   : QStringList{QStringLiteral("Watches"), QStringLiteral("Men&#039;s Watches"),
                                 QStringLiteral("Quartz Watches")};
    // Each crumb links to the search page and is followed by a "&gt;" item, including the last
    // one.
    for (const QString& crumb : crumbs)
        page += QStringLiteral("<li itemprop=\"itemListElement\" itemscope=\"\" "
                               "itemtype=\"http://schema.org/ListItem\" class=\"bc-w\">"
                               "<a itemprop=\"item\" href=\"") +
                host + QStringLiteral("/sch/i.html\"><span itemprop=\"name\">") + crumb +
                QStringLiteral("</span></a></li><li>&gt;</li>\n");
    page += QStringLiteral("</ul>\n");
    // The heading starts with a hidden "Details about" span before the title, so a reader of the
    // h1 text gets both.
    page += QStringLiteral("<h1 class=\"it-ttl\" itemprop=\"name\" id=\"itemTitle\"><span class=\"g-hdn\">"
                           "Details about &nbsp;</span>") +
            watchTitle(id) + QStringLiteral("</h1>\n");
    // The price appears twice: bare in the content attribute and with "US $" in the visible text.
    page += QStringLiteral(
                "<span class=\"notranslate\" id=\"prcIsum\" itemprop=\"price\" style=\"\" content=\"") +
            watchPrice(id) + QStringLiteral("\">US $") + watchPrice(id) + QStringLiteral("</span>\n");

    QStringList objects;
    // Each listing has three pictures, k = 1 to 3, under host/images/g/<id>-<k>.
    for (int k = 1; k <= 3; ++k) {
        const QString picture = host + QStringLiteral("/images/g/") + sid + u'-' + QString::number(k);
        // In shape 2 every picture is a placeholder; in shape 1 only the second is; in shape 0
        // none are.
        const bool placeholder = shape == 2 || (shape == 1 && k == 2);
        const QString large = placeholder ? host + QStringLiteral("/images/imgNoImg-1600.gif")
                                          : picture + QStringLiteral("/s-l1600.jpg");
        // Shape 0 writes only the 500-pixel "src". The carousel shapes always keep the real
        // picture as the thumbnail and switch only the display and large sizes to the placeholder
        // gifs. For id 7 and k = 2, the thumbnail is .../g/7-2/s-l64.jpg and the large image is
        // imgNoImg-1600.gif.
        if (shape == 0)
            objects.append(QStringLiteral("{\"src\":\"") + picture +
                           QStringLiteral("/s-l500.jpg\",\"alt\":\"\"}"));
        else
            objects.append(QStringLiteral("{\"thumbImgUrl\":\"") +
                           escapedSlashes(picture + QStringLiteral("/s-l64.jpg")) +
                           QStringLiteral("\",\"displayImgUrl\":\"") +
                           escapedSlashes(placeholder ? host + QStringLiteral("/images/imgNoImg-300.gif")
                                                      : picture + QStringLiteral("/s-l300.jpg")) +
                           QStringLiteral("\",\"maxImageUrl\":\"") + escapedSlashes(large) +
                           QStringLiteral("\",\"maxImageHeight\":1600,\"video\":false}"));
    }
    // The objects are joined with commas into the imgArr array of one enImgCarousel call.
    page += QStringLiteral("<script>new enImgCarousel({\"layerId\" : \"viEnlargeImgLayer\", \"imgArr\" : [") +
            objects.join(u',') + QStringLiteral("], \"islarge\" : true});</script>\n");

    // isFramedClassicListing decides both the condition cell and whether the description is an
    // iframe or inline.
    const bool framed = isFramedClassicListing(id);
    page += QStringLiteral("<div class=\"itemAttr\"><table>\n<tr><td class=\"attrLabels\"> Condition: </td> "
                           "<td width=\"50.0%\">") +
            (framed ? classicConditionCell() : QStringLiteral("<div>New with tags</div>")) +
            QStringLiteral("</td>\n");
    // Each table row holds two label/value pairs, and the Model pair closes the second row. Shape
    // 1 gives the brand as nested HTML with escaped entities; the other shapes give plain text
    // cells.
    if (shape == 1)
        page += QStringLiteral(
            "<td class=\"attrLabels\"> Brand: </td> <td width=\"50.0%\"><h2 itemprop=\"brand\">"
            "<span itemprop=\"name\">Velmora &amp; Co</span></h2></td></tr>\n"
            "<tr><td class=\"attrLabels\"> Manufacturer&#039;s Warranty: </td> "
            "<td><span>2 years</span></td>\n");
    else
        page +=
            QStringLiteral("<td class=\"attrLabels\"> Brand: </td> <td width=\"50.0%\">Velmora</td></tr>\n"
                           "<tr><td class=\"attrLabels\"> Case Material: </td> <td>Stainless Steel</td>\n");
    page += QStringLiteral("<td class=\"attrLabels\"> Model: </td> <td>VW") + sid +
            QStringLiteral("</td></tr>\n</table></div>\n");
    // A framed listing carries its description only through the iframe's address. Other listings
    // carry it inline, with a picture under /images/d/ that the picture route serves.
    if (framed)
        page += QStringLiteral(
                    "<div id=\"desc_div\"><iframe id=\"desc_ifr\" class=\"\" height=\"10000\" src=\"") +
                descriptionFrameAddress(host, id) +
                QStringLiteral("\" title=\"Seller&#039;s description of item\"></iframe></div>\n");
    else
        page += QStringLiteral("<div id=\"ds_div\"><p>Quartz watch ") + sid +
                QStringLiteral("</p><p><img src=\"") + host + QStringLiteral("/images/d/") + sid +
                QStringLiteral(".jpg\"></p></div>\n");
    page += QStringLiteral("</body></html>\n");
    return page;
}

// An ordinary result page of products first..last; the next page is linked
// by its path, as the site does.
QString resultPage(const QString& host, const QString& path, const QString& query, int first, int last,
                   int pageNo, int per) {
    // pageSpan supplies the products of this page (from..to) and whether another page follows.
    const PageSpan span = pageSpan(first, last, pageNo, per);
    QString page =
        QStringLiteral("<html><head><title>watch | eBay</title></head><body>\n<ul id=\"ListViewInner\">\n");
    // Each link has a slug path and a query with an escaped &amp;, which the /itm route must still
    // match.
    for (int id = span.from; id <= span.to; ++id)
        page += QStringLiteral("<li class=\"sresult lvresult\"><h3 class=\"lvtitle\"><a href=\"") + host +
                QStringLiteral("/itm/velmora-watch-") + QString::number(id) + u'/' + QString::number(id) +
                QStringLiteral("?hash=item&amp;var=1\" class=\"vip\">") + watchTitle(id) +
                QStringLiteral("</a></h3></li>\n");
    page += QStringLiteral("</ul>\n");
    // The next link is relative: path, then the given query, then _pgn = pageNo + 1. The query
    // arrives already escaped for the href.
    if (span.more)
        page += QStringLiteral("<a class=\"gspr next\" href=\"") + path + u'?' + query +
                QStringLiteral("&amp;_pgn=") + QString::number(pageNo + 1) + QStringLiteral("\">Next</a>\n");
    page += QStringLiteral("</body></html>\n");
    return page;
}

// A store group's result page. The store shows a recently viewed listing in
// the ordinary result markup, which is no product of the group.
QString storePage(const QString& mainHost, int group, int pageNo) {
    // Group 2 holds products 201 to 204 and any other group holds 101 to 109, with three products
    // per page.
    const int first = group == 2 ? 201 : 101;
    const int last = group == 2 ? 204 : 109;
    const PageSpan span = pageSpan(first, last, pageNo, 3);
    QString page = QStringLiteral("<html><head><title>Velmora Watches | eBay Stores</title></head><body>\n");
    // This link uses the same lvtitle/vip markup as ordinary result pages but sits outside the
    // gallery. A collector that follows that markup here would take /itm/999.
    page += QStringLiteral("<div id=\"recent\"><h3 class=\"lvtitle\"><a href=\"") + mainHost +
            QStringLiteral("/itm/999\" class=\"vip\">Recently viewed</a></h3></div>\n");
    page += QStringLiteral("<table class=\"gallery\">\n");
    // Group products are linked with the v4lnk class at the bare /itm/<id> path on the main host.
    for (int id = span.from; id <= span.to; ++id)
        page += QStringLiteral("<tr><td class=\"details\"><div class=\"ttl\"><a href=\"") + mainHost +
                QStringLiteral("/itm/") + QString::number(id) + QStringLiteral("\" class=\"v4lnk\">") +
                watchTitle(id) + QStringLiteral("</a></div></td></tr>\n");
    page += QStringLiteral("</table>\n");
    // The next link is root-relative on the stores host and keeps _fsub, so paging stays within
    // the group.
    if (span.more)
        page += QStringLiteral("<a class=\"next\" rel=\"next\" href=\"/") + QLatin1StringView(storeName) +
                QStringLiteral("/_i.html?_fsub=") + QString::number(group) + QStringLiteral("&amp;_pgn=") +
                QString::number(pageNo + 1) + QStringLiteral("\">Next page</a>\n");
    page += QStringLiteral("</body></html>\n");
    return page;
}

} // namespace

void addEbayRoutes(SandboxState& state) {
    httplib::Server& main = state.host(Host::Ebay);
    // Matches both /itm/<id> and /itm/<slug>/<id>; only the digits are captured.
    main.Get(R"(/itm/(?:[^/]+/)?(\d+))",
             [&state](const httplib::Request& request, httplib::Response& response) {
                 const int id = std::stoi(request.matches[1]);
                 // The empty product is answered before any other check, with an empty HTML body
                 // and status 200.
                 if (id == emptyProduct) return response.set_content(std::string(), html);
                 // The slow product waits ?seconds= (default 2) unless the sandbox is stopping,
                 // then goes on to be rendered like any listing.
                 if (id == slowProduct) sleepUnlessStopping(state, intParam(request, "seconds", 2));
                 // Ids below 1 or above maxProduct get 404, except the slow and placeholder ids,
                 // which lie outside that range.
                 if (id < 1 || (id > maxProduct && id != slowProduct && id != placeholderProduct)) {
                     response.status = 404;
                     return response.set_content("not found", "text/plain");
                 }
                 const QString host = QString::fromStdString(state.baseUrl(Host::Ebay));
                 // Order matters: the current layout is checked first, then the newer layouts, and
                 // anything else falls back to the three classic shapes.
                 const QString page = isCurrentLayoutListing(id) ? currentLayoutListing(host, id)
                                      : isNewLayoutListing(id)   ? newLayoutListing(host, id)
                                                                 : listingPage(host, id);
                 response.set_content(utf8(page), html);
             });
    // Search results: ?count= products (default 12), ?per= a page (default 4).
    main.Get("/sch/i.html", [&state](const httplib::Request& request, httplib::Response& response) {
        const int count = intParam(request, "count", 12);
        // per=0 or a negative value becomes 1, so pages always advance.
        const int per = std::max(1, intParam(request, "per", 4));
        // The query is escaped with &amp; because resultPage places it inside an href.
        const QString query = QStringLiteral("_nkw=watch&amp;count=") + QString::number(count) +
                              QStringLiteral("&amp;per=") + QString::number(per);
        // Products run from 1 to count, and _pgn defaults to the first page.
        response.set_content(
            utf8(resultPage(QString::fromStdString(state.baseUrl(Host::Ebay)), QStringLiteral("/sch/i.html"),
                            query, 1, count, intParam(request, "_pgn", 1), per)),
            html);
    });
    // A single product and a next link to this same path, so a collector must notice it has
    // already been here.
    main.Get("/sch/loop.html", [&state](const httplib::Request&, httplib::Response& response) {
        const QString host = QString::fromStdString(state.baseUrl(Host::Ebay));
        response.set_content(
            utf8(QStringLiteral("<html><body><h3 class=\"lvtitle\"><a href=\"") + host +
                 QStringLiteral("/itm/1\" class=\"vip\">1</a></h3>"
                                "<a class=\"gspr next\" href=\"/sch/loop.html\">Next</a></body></html>")),
            html);
    });
    // Status 200 with nothing in it.
    main.Get("/sch/empty.html", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(std::string(), html);
    });
    // Placeholder pictures are never served: a collector must leave them out.
    main.Get(R"(/images/imgNoImg.*)",
             [](const httplib::Request&, httplib::Response& response) { response.status = 404; });
    // Serves description and gallery pictures under /images/g or /images/d ending in .jpg or
    // .webp.
    servePictures(state, Host::Ebay, R"(/images/(g|d)/.*\.(?:jpg|webp))");
    addEbayDescriptionRoutes(state);
    serveSavedPages(state, Host::Ebay);

    httplib::Server& stores = state.host(Host::EbayStores);
    stores.Get(std::string("/") + storeName + "/_i.html",
               [&state](const httplib::Request& request, httplib::Response& response) {
                   // Only _fsub=2 selects group 2; any other value, or none, selects group 1.
                   const int group = intParam(request, "_fsub", 1) == 2 ? 2 : 1;
                   // Product links point at the main eBay host, not the stores host.
                   response.set_content(utf8(storePage(QString::fromStdString(state.baseUrl(Host::Ebay)),
                                                       group, intParam(request, "_pgn", 1))),
                                        html);
               });

    // The product entries include the slug form for id 1, the placeholder, 9000 and 9002, and one
    // or more ids from each framed, newer and current layout.
    for (const char* product : {"/itm/velmora-watch-1/1", "/itm/2", "/itm/9003", "/itm/9000", "/itm/9002",
                                "/itm/301", "/itm/321", "/itm/322", "/itm/331", "/itm/332", "/itm/333",
                                "/itm/341", "/itm/342", "/itm/343", "/itm/344", "/itm/345"})
        state.catalog.push_back({"ebay", "products", Host::Ebay, product});
    // The list entries cover the paged search, the self-linking page and the empty page.
    for (const char* list : {"/sch/i.html?_nkw=watch", "/sch/loop.html", "/sch/empty.html"})
        state.catalog.push_back({"ebay", "lists", Host::Ebay, list});
    state.catalog.push_back(
        {"ebay", "stores", Host::EbayStores, std::string("/") + storeName + "/_i.html?_fsub=1"});
    state.catalog.push_back(
        {"ebay", "stores", Host::EbayStores, std::string("/") + storeName + "/_i.html?_fsub=2"});
}

} // namespace velmora::sandbox
