// The DHgate and Tradetang hosts: English product pages with the labelled
// product details table in the shapes that matter (sold by the lot or by the
// piece, with and without package size, price tiers per option or in one
// list, open-ended tiers), search and store group list pages over several
// pages (Tradetang's rows carry up to three products), Tradetang's
// description scripts, and the pages a collector must survive: one that
// links back to itself, an empty one, a slow one and DHgate's block page.

#include "sandbox/sitepagekit.h"

namespace velmora::sandbox {

namespace {

using namespace kit;

// Content type of every page on both hosts, empty ones included.
const char* const html = "text/html; charset=utf-8";
// The store path serves as the route, as the base of its Next links and as the base of both
// catalog store addresses, so all three stay in step.
constexpr auto dhgateStore = "/store/products/20522858.html";

// The same title goes into the product page's title, heading and Product Name row and into the
// list links, so a list entry and its page match.
QString caseTitle(int id) {
    return QStringLiteral("Velmora TPU Phone Case Model ") + QString::number(id);
}

QString bagTitle(int id) {
    return QStringLiteral("Velmora Leather Shoulder Bag ") + QString::number(id);
}

// The answer of the site's edge servers to a client they refuse.
QString accessDenied(const QString& address) {
    // The requested address is put into the body as given.
    return QStringLiteral(
               "<HTML><HEAD>\n<TITLE>Access Denied</TITLE>\n</HEAD><BODY>\n<H1>Access Denied</H1>\n \n"
               "You don't have permission to access \"") +
           address +
           QStringLiteral("\" on this server.<P>\nReference&#32;&#35;18&#46;0&#46;0\n</BODY>\n</HTML>\n");
}

// The label gets a trailing colon inside th. Values come in already HTML-escaped, as with &amp;
// and &#039;.
QString dhgatePropertyRow(const QString& label, const QString& value) {
    return QStringLiteral("<tr class=\"prop\"><th>") + label + QStringLiteral(":</th><td>") + value +
           QStringLiteral("</td></tr>\n");
}

// data-opt ties a tier row to the option li with the same data-opt. An empty option gives
// data-opt="", as for the by-the-piece shape.
QString dhgateTier(const QString& option, const QString& quantity, const QString& price, int days) {
    return QStringLiteral("<tr class=\"tier\" data-opt=\"") + option +
           QStringLiteral("\"><td class=\"qty\">") + quantity +
           QStringLiteral("</td><td class=\"pri\">US $") + price +
           QStringLiteral("</td><td class=\"days\">") + QString::number(days) +
           QStringLiteral(" days</td></tr>\n");
}

// A product whose options are listed while its tiers name none of them.
constexpr int unlistedTierProduct = 999;

// Four shapes by id: sold by the lot of ten with two options and an
// open-ended tier; by the piece without options; without package size, an
// option name given twice; a first tier without quantities. A fifth for
// unlistedTierProduct.
QString dhgateProduct(const QString& host, int id) {
    const QString sid = QString::number(id);
    // Ids cycle through shapes 0 to 3 by remainder, so 6 gives shape 2. The id 999 would give 3
    // but is forced to 4.
    const int shape = id == unlistedTierProduct ? 4 : id % 4;
    QString page = QStringLiteral("<!DOCTYPE html><html><head><title>") + caseTitle(id) +
                   QStringLiteral(" from DHgate.com</title></head>\n<body>\n<div class=\"crumbs\">");
    // Each crumb, the last one included, is followed by " &gt; ".
    for (const char* crumb :
         {"Phones &amp; Telecommunications", "Mobile Phone Accessories", "Phone Case &amp; Covers"})
        page += QStringLiteral("<a class=\"crumb\" href=\"") + host + QStringLiteral("/c/1.html\">") +
                QLatin1StringView(crumb) + QStringLiteral("</a> &gt; ");
    page += QStringLiteral("</div>\n<h1 class=\"hinfo-title\">") + caseTitle(id) +
            QStringLiteral("</h1>\n<ul class=\"thumbs\">");
    // The small picture goes in src and the large one in data-big. For id 7 and k 2 these are
    // host/images/7-2-s.jpg and host/images/7-2.jpg.
    for (int k = 1; k <= 3; ++k) {
        const QString picture = host + QStringLiteral("/images/") + sid + u'-' + QString::number(k);
        page += QStringLiteral("<li><img class=\"thumb\" src=\"") + picture +
                QStringLiteral("-s.jpg\" data-big=\"") + picture + QStringLiteral(".jpg\"></li>");
    }
    page += QStringLiteral("</ul>\n<ul class=\"options\">\n");
    // Shape 1 lists no options. Shapes 2 and 3 give both options the name Red, with distinct ids
    // 21 and 22.
    if (shape == 0)
        page += QStringLiteral(
            "<li class=\"opt\" data-opt=\"11\">Black</li>\n<li class=\"opt\" data-opt=\"12\">Clear</li>\n");
    else if (shape == 2 || shape == 3)
        page += QStringLiteral(
            "<li class=\"opt\" data-opt=\"21\">Red</li>\n<li class=\"opt\" data-opt=\"22\">Red</li>\n");
    else if (shape == 4)
        page += QStringLiteral(
            "<li class=\"opt\" data-opt=\"31\">Blue</li>\n<li class=\"opt\" data-opt=\"32\">Pink</li>\n");
    page += QStringLiteral("</ul>\n<table class=\"prices\">\n");
    // Option 11's tiers are split by option 12's row, its last tier "50+ lots" has no upper bound,
    // and option 12's price "13" has no decimals.
    if (shape == 0) {
        page += dhgateTier(QStringLiteral("11"), QStringLiteral("1 - 9 lots"), QStringLiteral("12.50"), 7);
        page += dhgateTier(QStringLiteral("11"), QStringLiteral("10 - 49 lots"), QStringLiteral("11.80"), 7);
        page += dhgateTier(QStringLiteral("12"), QStringLiteral("1 - 9 lots"), QStringLiteral("13"), 5);
        page += dhgateTier(QStringLiteral("11"), QStringLiteral("50+ lots"), QStringLiteral("10.90"), 10);
    } else if (shape == 1) {
        // The only tier, tied to no option.
        page += dhgateTier(QString(), QStringLiteral("1 - 99 pieces"), QStringLiteral("3.20"), 4);
    } else if (shape == 2) {
        // Each of the two same-named options gets one tier of its own.
        page += dhgateTier(QStringLiteral("21"), QStringLiteral("1 - 4 sets"), QStringLiteral("8.00"), 6);
        page += dhgateTier(QStringLiteral("22"), QStringLiteral("5 - 20 sets"), QStringLiteral("7.50"), 6);
    } else if (shape == 4) {
        // The tiers name option 0, which matches neither listed option 31 nor 32.
        page += dhgateTier(QStringLiteral("0"), QStringLiteral("1 - 9 pieces"), QStringLiteral("4.60"), 5);
        page += dhgateTier(QStringLiteral("0"), QStringLiteral("10+ pieces"), QStringLiteral("4.10"), 5);
    } else {
        // The first tier's quantity "sets" holds no numbers. Both tiers belong to option 21, which
        // leaves option 22 without any.
        page += dhgateTier(QStringLiteral("21"), QStringLiteral("sets"), QStringLiteral("8.00"), 6);
        page += dhgateTier(QStringLiteral("21"), QStringLiteral("5 - 20 sets"), QStringLiteral("7.50"), 6);
    }
    page += QStringLiteral("</table>\n<table class=\"specs\">\n");
    page += dhgatePropertyRow(QStringLiteral("Item Code"), sid);
    page += dhgatePropertyRow(QStringLiteral("Category"), QStringLiteral("Phone Case &amp; Covers"));
    page += dhgatePropertyRow(QStringLiteral("Product Name"), caseTitle(id));
    page +=
        dhgatePropertyRow(QStringLiteral("Short Description"), QStringLiteral("Slim shockproof case ") + sid);
    page += dhgatePropertyRow(QStringLiteral("Brand"), QStringLiteral("Velmora"));
    page += dhgatePropertyRow(QStringLiteral("Material"), QStringLiteral("TPU"));
    // Only shape 0 has this row, and its label carries an escaped apostrophe.
    if (shape == 0)
        page +=
            dhgatePropertyRow(QStringLiteral("Seller&#039;s Note"), QStringLiteral("Gift box &amp; film"));
    // Only the by-the-piece shape weighs 0.05 kg; all others say 0.35 kg.
    page += dhgatePropertyRow(QStringLiteral("Gross Weight/Package"),
                              shape == 1 ? QStringLiteral("0.05kg (0.11lb.)")
                                         : QStringLiteral("0.35kg (0.77lb.)"));
    // Package size depends on shape: 10 * 20 * 5 for shape 0, 8.5 * 4 * 2 for shapes 1 and 3, and
    // none for shapes 2 and 4.
    if (shape == 0)
        page += dhgatePropertyRow(QStringLiteral("Package Size"), QStringLiteral("10 * 20 * 5 (cm)"));
    if (shape == 1 || shape == 3)
        page += dhgatePropertyRow(QStringLiteral("Package Size"), QStringLiteral("8.5 * 4 * 2 (cm)"));
    // Shape 0 sells lots of ten, shape 1 single pieces, and shapes 2, 3 and 4 lots of two sets.
    page += dhgatePropertyRow(QStringLiteral("Quantity"), shape == 0   ? QStringLiteral("10 pieces / lot")
                                                          : shape == 1 ? QStringLiteral("1 piece")
                                                                       : QStringLiteral("2 sets / lot"));
    // The description block holds one picture under /images/d<id>.jpg and is followed by a closing
    // marker comment after its div.
    page += QStringLiteral("</table>\n<div id=\"prodDesc\"><p>Phone case ") + sid +
            QStringLiteral("</p><img src=\"") + host + QStringLiteral("/images/d") + sid +
            QStringLiteral(".jpg\"></div><!--/prodDesc-->\n</body></html>\n");
    return page;
}

// A DHgate list page of products first..last, the next page linked by path.
QString dhgateList(const QString& host, const QString& pathAndQuery, int first, int last, int pageNo,
                   int per) {
    // pageSpan turns the product range, page number and page size into the ids shown (from..to,
    // both included) and whether a further page exists.
    const PageSpan span = pageSpan(first, last, pageNo, per);
    QString page =
        QStringLiteral("<html><head><title>Wholesale | DHgate</title></head><body>\n<div class=\"list\">\n");
    // Product links are absolute and carry a fixed slug. The product route reads only the number
    // before .html.
    for (int id = span.from; id <= span.to; ++id)
        page += QStringLiteral("<div class=\"pro-item\"><a class=\"pic\" href=\"") + host +
                QStringLiteral("/product/velmora-phone-case/") + QString::number(id) +
                QStringLiteral(".html\">") + caseTitle(id) + QStringLiteral("</a></div>\n");
    page += QStringLiteral("</div>\n");
    // The Next link appends &amp;pageNum= to pathAndQuery, so that argument must already hold a
    // query; both callers pass one. The link has no host, so it resolves against the list page.
    if (span.more)
        page += QStringLiteral("<a class=\"next\" href=\"") + pathAndQuery + QStringLiteral("&amp;pageNum=") +
                QString::number(pageNo + 1) + QStringLiteral("\">Next</a>\n");
    page += QStringLiteral("</body></html>\n");
    return page;
}

// Labels sit in a td with class l rather than a th, with the colon inside.
QString tradetangPropertyRow(const QString& label, const QString& value) {
    return QStringLiteral("<tr class=\"prop\"><td class=\"l\">") + label +
           QStringLiteral(":</td><td class=\"r\">") + value + QStringLiteral("</td></tr>\n");
}

// An empty max marks an open-ended tier.
QString tradetangTier(const QString& min, const QString& max, const QString& price, int days) {
    return QStringLiteral("<tr class=\"tier\"><td>") + min + QStringLiteral("</td><td>") + max +
           QStringLiteral("</td><td>US $") + price + QStringLiteral("</td><td>") + QString::number(days) +
           QStringLiteral(" days</td></tr>\n");
}

// Three shapes by id: sold by the lot of five; by the piece; without package size.
QString tradetangProduct(const QString& host, int id) {
    const QString sid = QString::number(id);
    // Shapes go by the remainder of three: id 3 is sold by the lot, 4 by the piece, and 5 lacks
    // package size.
    const int shape = id % 3;
    // The head loads /desc/<id>.js, whose script holds the description; the page body carries
    // none.
    QString page = QStringLiteral("<!DOCTYPE html><html><head><title>") + bagTitle(id) +
                   QStringLiteral(" - Tradetang</title>\n<script type=\"text/javascript\" src=\"") + host +
                   QStringLiteral("/desc/") + sid +
                   QStringLiteral(".js\"></script>\n</head>\n<body>\n<div class=\"navs\">");
    for (const char* crumb : {"Luggage &amp; Bags", "Women&#039;s Handbags", "Shoulder Bags"})
        page += QStringLiteral("<span class=\"nav\"><a href=\"") + host + QStringLiteral("/c/2.html\">") +
                QLatin1StringView(crumb) + QStringLiteral("</a></span> &gt; ");
    page += QStringLiteral("</div>\n<div class=\"pics\">");
    for (int k = 1; k <= 3; ++k)
        page += QStringLiteral("<img class=\"big\" src=\"") + host + QStringLiteral("/images/") + sid + u'-' +
                QString::number(k) + QStringLiteral(".jpg\">");
    page += QStringLiteral("</div>\n");
    // Only shape 0 names a lot; the unit line follows in every shape.
    if (shape == 0)
        page += QStringLiteral("<p>Sold in lots: <span class=\"lot\">5 pieces / lot</span></p>\n");
    page += QStringLiteral("<p><span class=\"unit\">Unit: piece</span></p>\n<table class=\"prices\">\n");
    // Its blank min, empty max, zero price and zero days mean a reader must skip it rather than
    // take it as a tier.
    page += tradetangTier(QStringLiteral(" "), QString(), QStringLiteral("0.00"), 0); // the header row
    page += tradetangTier(QStringLiteral("1"), QStringLiteral("9"), QStringLiteral("25.00"), 5);
    // No max, so this tier runs from 10 pieces up.
    page += tradetangTier(QStringLiteral("10"), QString(), QStringLiteral("23.50"), 5);
    page += QStringLiteral("</table>\n<table class=\"props\">\n");
    page += tradetangPropertyRow(QStringLiteral("Product Name"), bagTitle(id));
    page +=
        tradetangPropertyRow(QStringLiteral("Short Description"), QStringLiteral("Soft leather bag ") + sid);
    page += tradetangPropertyRow(QStringLiteral("G.W./package"), QStringLiteral("1.2 kg"));
    // Shapes 0 and 1 only.
    if (shape != 2)
        page += tradetangPropertyRow(QStringLiteral("Package Size"), QStringLiteral("30 * 20 * 10"));
    page += QStringLiteral("</table>\n<ul class=\"attrs\">\n<li class=\"attr\"><b>Brand:</b> Velmora</li>\n"
                           "<li class=\"attr\"><b>Material:</b> PU Leather</li>\n");
    // Shape 2 adds an attribute whose label and value hold escaped characters.
    if (shape == 2) page += QStringLiteral("<li class=\"attr\"><b>Maker&#039;s Mark:</b> V &amp; Co</li>\n");
    page += QStringLiteral("</ul>\n</body></html>\n");
    return page;
}

// The description is a JavaScript string. For id 5 it yields var content="<p>Shoulder bag
// 5</p><img src=\"<host>/images/d5.jpg\">"; with the inner quotes escaped for the script.
QString tradetangDescription(const QString& host, int id) {
    return QStringLiteral("var content=\"<p>Shoulder bag ") + QString::number(id) +
           QStringLiteral("</p><img src=\\\"") + host + QStringLiteral("/images/d") + QString::number(id) +
           QStringLiteral(".jpg\\\">\";");
}

// A Tradetang list page: rows of up to three products, linked by path.
QString tradetangList(const QString& query, int first, int last, int pageNo, int per) {
    const PageSpan span = pageSpan(first, last, pageNo, per);
    QString page = QStringLiteral(
        "<html><head><title>Store | Tradetang</title></head><body>\n<table class=\"plist\">\n");
    // Rows step by three ids and always have three cells, with cells past span.to left empty. A
    // span of 201..204 gives one full row 201-203 and a row holding 204 with two empty cells.
    for (int row = span.from; row <= span.to; row += 3) {
        page += QStringLiteral("<tr class=\"prow\">");
        for (int column = 1; column <= 3; ++column) {
            const int id = row + column - 1;
            page += QStringLiteral("<td class=\"c") + QString::number(column) + QStringLiteral("\">");
            if (id <= span.to)
                page += QStringLiteral("<a href=\"/product/") + QString::number(id) +
                        QStringLiteral(".html\">") + bagTitle(id) + QStringLiteral("</a>");
            page += QStringLiteral("</td>");
        }
        page += QStringLiteral("</tr>\n");
    }
    page += QStringLiteral("</table>\n");
    // Next links keep the mode's query and add &amp;page=. Product links here are host-relative,
    // unlike the absolute DHgate ones.
    if (span.more)
        page += QStringLiteral("<a class=\"next\" href=\"/store/index.php?") + query +
                QStringLiteral("&amp;page=") + QString::number(pageNo + 1) + QStringLiteral("\">Next</a>\n");
    page += QStringLiteral("</body></html>\n");
    return page;
}

// The product route of a host: the shared behaviours by id, then the page.
void productRoute(SandboxState& state, Host host, const std::string& route,
                  QString (*page)(const QString& host, int id), bool blocks) {
    // The checks run in this order: empty id, then blocked id (only when blocks is set), then slow
    // id, then the range. The empty and blocked ids are answered before the range check, and
    // slowProduct is let through the range check explicitly after its delay.
    state.host(host).Get(
        route, [&state, host, page, blocks](const httplib::Request& request, httplib::Response& response) {
            const int id = std::stoi(request.matches[1]);
            // An empty 200 answer.
            if (id == emptyProduct) return response.set_content(std::string(), html);
            if (blocks && id == blockedProduct) {
                response.status = 403;
                // A 403 with the refusal page, naming the base address plus the path, without the
                // query.
                return response.set_content(
                    utf8(accessDenied(QString::fromStdString(state.baseUrl(host) + request.path))), html);
            }
            // The delay comes from ?seconds= (default 2). After it, the page is built normally.
            if (id == slowProduct) sleepUnlessStopping(state, intParam(request, "seconds", 2));
            // Ids below 1 or above maxProduct get a plain-text 404.
            if (id < 1 || (id > maxProduct && id != slowProduct)) {
                response.status = 404;
                return response.set_content("not found", "text/plain");
            }
            response.set_content(utf8(page(QString::fromStdString(state.baseUrl(host)), id)), html);
        });
}

void addDhgate(SandboxState& state) {
    httplib::Server& server = state.host(Host::Dhgate);
    // Any slug is accepted; only the digits are captured into matches[1]. Only this host blocks.
    productRoute(state, Host::Dhgate, R"(/product/[^/]+/(\d+)\.html)", dhgateProduct, true);
    // Search results: ?count= products (default 12), ?per= a page (default 4).
    server.Get(
        "/wholesale/search.do", [&state](const httplib::Request& request, httplib::Response& response) {
            // The count is taken as given. Per is raised to at least 1, so per=0 behaves as per=1.
            const int count = intParam(request, "count", 12);
            const int per = std::max(1, intParam(request, "per", 4));
            // The path is rebuilt from count and per, so Next links carry them. The ampersands are
            // written as &amp; because the path goes into an href.
            const QString path = QStringLiteral("/wholesale/search.do?searchkey=case&amp;count=") +
                                 QString::number(count) + QStringLiteral("&amp;per=") + QString::number(per);
            response.set_content(utf8(dhgateList(QString::fromStdString(state.baseUrl(Host::Dhgate)), path, 1,
                                                 count, intParam(request, "pageNum", 1), per)),
                                 html);
        });
    // The store's product groups: group 1 holds products 101-109 over three
    // pages, group 2 products 201-204 on one.
    server.Get(dhgateStore, [&state](const httplib::Request& request, httplib::Response& response) {
        // Any group other than 2, or no group, means group 1.
        const int group = intParam(request, "group", 1) == 2 ? 2 : 1;
        const QString path =
            QLatin1StringView(dhgateStore) + QStringLiteral("?group=") + QString::number(group);
        // Both groups are listed three a page: group 1 holds ids 101..109 and group 2 ids
        // 201..204.
        response.set_content(
            utf8(dhgateList(QString::fromStdString(state.baseUrl(Host::Dhgate)), path, group == 2 ? 201 : 101,
                            group == 2 ? 204 : 109, intParam(request, "pageNum", 1), 3)),
            html);
    });
    // Its Next link points back at itself, so a collector following Next links must notice the
    // repeat. Its one product link goes to product 1.
    server.Get("/loop.html", [&state](const httplib::Request&, httplib::Response& response) {
        response.set_content(
            utf8(QStringLiteral("<html><body><a class=\"pic\" href=\"") +
                 QString::fromStdString(state.baseUrl(Host::Dhgate)) +
                 QStringLiteral("/product/velmora-phone-case/1.html\">1</a>"
                                "<a class=\"next\" href=\"/loop.html\">Next</a></body></html>")),
            html);
    });
    // A 200 answer with an empty body.
    server.Get("/empty.html", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(std::string(), html);
    });
    servePictures(state, Host::Dhgate, R"(/images/.*\.jpg)");
    serveSavedPages(state, Host::Dhgate);

    const std::string product = "/product/velmora-phone-case/";
    // Ids 1 to 4 cover shapes 1, 2, 3 and 0; the three special ids follow.
    for (int id : {1, 2, 3, 4, emptyProduct, blockedProduct, slowProduct})
        state.catalog.push_back({"dhgate", "products", Host::Dhgate, product + std::to_string(id) + ".html"});
    // The search address carries no count or per, so the defaults 12 and 4 apply.
    for (const char* list : {"/wholesale/search.do?searchkey=case", "/loop.html", "/empty.html"})
        state.catalog.push_back({"dhgate", "lists", Host::Dhgate, list});
    state.catalog.push_back({"dhgate", "stores", Host::Dhgate, std::string(dhgateStore) + "?group=1"});
    state.catalog.push_back({"dhgate", "stores", Host::Dhgate, std::string(dhgateStore) + "?group=2"});
}

void addTradetang(SandboxState& state) {
    httplib::Server& server = state.host(Host::Tradetang);
    // No blocking on this host; the id sits right after /product/.
    productRoute(state, Host::Tradetang, R"(/product/(\d+)\.html)", tradetangProduct, false);
    // Serves the description script named in each product page's head. Any number is answered,
    // with no range check.
    server.Get(R"(/desc/(\d+)\.js)", [&state](const httplib::Request& request, httplib::Response& response) {
        response.set_content(utf8(tradetangDescription(QString::fromStdString(state.baseUrl(Host::Tradetang)),
                                                       std::stoi(request.matches[1]))),
                             "application/javascript; charset=utf-8");
    });
    // The store: ?m=list&cat= a product group (1: products 101-109 over three
    // pages, 2: 201-204 on one), ?m=search&count=&per= search results, and a
    // list linking back to itself and an empty one.
    server.Get("/store/index.php", [](const httplib::Request& request, httplib::Response& response) {
        // m picks the list. Page numbers come from ?page= (default 1).
        const std::string mode = request.get_param_value("m");
        const int pageNo = intParam(request, "page", 1);
        if (mode == "empty") return response.set_content(std::string(), html);
        if (mode == "loop")
            return response.set_content(
                utf8(QStringLiteral(
                    "<html><body><table><tr class=\"prow\"><td class=\"c1\"><a href=\"/product/1.html\">1</a>"
                    "</td><td class=\"c2\"></td><td class=\"c3\"></td></tr></table>"
                    "<a class=\"next\" href=\"/store/index.php?m=loop\">Next</a></body></html>")),
                html);
        // Built like the DHgate search, but with six a page by default.
        if (mode == "search") {
            const int count = intParam(request, "count", 12);
            const int per = std::max(1, intParam(request, "per", 6));
            const QString query = QStringLiteral("m=search&amp;count=") + QString::number(count) +
                                  QStringLiteral("&amp;per=") + QString::number(per);
            return response.set_content(utf8(tradetangList(query, 1, count, pageNo, per)), html);
        }
        // Any other mode, or no mode, is a group list: cat 2 gives 201..204 four a page, and
        // anything else gives 101..109 three a page.
        const int group = intParam(request, "cat", 1) == 2 ? 2 : 1;
        const QString query = QStringLiteral("m=list&amp;cat=") + QString::number(group);
        response.set_content(utf8(group == 2 ? tradetangList(query, 201, 204, pageNo, 4)
                                             : tradetangList(query, 101, 109, pageNo, 3)),
                             html);
    });
    servePictures(state, Host::Tradetang, R"(/images/.*\.jpg)");
    serveSavedPages(state, Host::Tradetang);

    // Ids 1, 2 and 3 cover shapes 1, 2 and 0.
    for (int id : {1, 2, 3, emptyProduct, slowProduct})
        state.catalog.push_back(
            {"tradetang", "products", Host::Tradetang, "/product/" + std::to_string(id) + ".html"});
    for (const char* list :
         {"/store/index.php?m=search", "/store/index.php?m=loop", "/store/index.php?m=empty"})
        state.catalog.push_back({"tradetang", "lists", Host::Tradetang, list});
    state.catalog.push_back({"tradetang", "stores", Host::Tradetang, "/store/index.php?m=list&cat=1"});
    state.catalog.push_back({"tradetang", "stores", Host::Tradetang, "/store/index.php?m=list&cat=2"});
}

} // namespace

// Both hosts register their routes and catalog entries; the DHgate entries come first in the
// catalog.
void addDhgateRoutes(SandboxState& state) {
    addDhgate(state);
    addTradetang(state);
}

} // namespace velmora::sandbox
