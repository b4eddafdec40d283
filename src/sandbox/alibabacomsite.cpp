// Alibaba.com product-detail pages as the marketplace writes them today: the
// product is the page's data object ("window.detailData = {globalData:
// {product: …}}") — title, pictures and videos, the order quantity ladder and
// the least order, SKU attributes and each SKU's price, key and basic
// properties, packaging — beside a breadcrumb of its categories; the
// description lives at its own address. Served on the Alibaba host at
// /product-detail/<slug>_<id>.html:
//   odd ids price some SKUs apart from the ladder, even ids do not;
//   ids divisible by 3 name no packaging.
// A supplier's product list (/productlist.html, /productlist-2.html) links
// products 1 to 6, each card twice.

#include "common/json.h"
#include "sandbox/sitepagekit.h"

namespace velmora::sandbox {

namespace {

// Content type for every HTML answer on this host; the only other answer is the plain-text 404 for
// product ids out of range.
const char* const html = "text/html;charset=UTF-8";

// Builds the text part of a product-detail address. The route ignores everything before the last
// underscore, so only the number after it picks the product, and any slug works.
QString slug(int id) {
    return QStringLiteral("Silicone-Keyboard-Cover-Model-") + QString::number(id);
}

// Builds the detailData object for one product and returns it wrapped as globalData with product
// and seller. productPage serialises it into the page, and the odd/even and divisible-by-3
// variants are chosen here from the id.
Dict productData(const QString& host, int id) {
    const QString hostOnly = QStringLiteral("//") + host.mid(host.indexOf(QLatin1StringView("//")) + 2);
    const QString sid = QString::number(id);
    List media;
    // Three pictures, each with a big and a small address; the small one appends "_80x80.jpg" to
    // the whole big name. For id 4 and k 2 this gives "//host/kf/H4-2.jpg" and
    // "//host/kf/H4-2.jpg_80x80.jpg".
    for (int k = 1; k <= 3; ++k) {
        const QString picture = hostOnly + QStringLiteral("/kf/H") + sid + u'-' + QString::number(k) + QStringLiteral(".jpg");
        media.append(Dict{{QStringLiteral("type"), QStringLiteral("image")},
                          {QStringLiteral("imageUrl"), Dict{{QStringLiteral("big"), picture},
                                                            {QStringLiteral("small"), QString(picture + QStringLiteral("_80x80.jpg"))}}}});
    }
    // The video is appended after the three images, so mediaItems has four entries and the last
    // one is of type video.
    media.append(Dict{{QStringLiteral("type"), QStringLiteral("video")},
                      {QStringLiteral("videoUrl"), QString(hostOnly + QStringLiteral("/video/") + sid + QStringLiteral(".mp4"))}});
    // The quantity ladder has three tiers that meet without gaps: 2–99, 100–499, and 500 upward.
    // The last tier gives -1 as its max instead of a bound. The first tier's min equals the moq of
    // 2 set below.
    const List ladder{Dict{{QStringLiteral("min"), 2}, {QStringLiteral("max"), 99}, {QStringLiteral("price"), 12.5},
                           {QStringLiteral("formatPrice"), QStringLiteral("$12.50")}},
                      Dict{{QStringLiteral("min"), 100}, {QStringLiteral("max"), 499}, {QStringLiteral("price"), 11},
                           {QStringLiteral("formatPrice"), QStringLiteral("$11.00")}},
                      Dict{{QStringLiteral("min"), 500}, {QStringLiteral("max"), -1}, {QStringLiteral("price"), 9.8},
                           {QStringLiteral("formatPrice"), QStringLiteral("$9.80")}}};
    // The three colour values get the ids 28341, 28342 and 28343 (28341 + c). Each skuInfoMap key
    // below repeats one of these ids.
    const char* const colours[] = {"Black", "Clear", "Pink"};
    List values;
    Dict skuMap;
    for (int c = 0; c < 3; ++c) {
        values.append(Dict{{QStringLiteral("id"), 28341 + c}, {QStringLiteral("name"), QString::fromLatin1(colours[c])}});
        // For odd ids, prices step by one per colour (12.50, 13.50, 14.50), so some SKUs are
        // priced apart from the ladder. For even ids, every SKU costs 12.50, the first ladder
        // price.
        const double price = id % 2 == 1 ? 12.5 + c : 12.5;
        // Each key joins the attribute id from skuAttrs with a value id, e.g. "1627207:28342" for
        // Clear. The SKU id is 5000000000 + id*10 + c, so id 7 and Pink give 5000000072.
        skuMap.set(QStringLiteral("1627207:") + QString::number(28341 + c),
                   Dict{{QStringLiteral("id"), 5000000000.0 + id * 10 + c},
                        {QStringLiteral("price"), Dict{{QStringLiteral("price"), price},
                                                       {QStringLiteral("formatPrice"), QString(QStringLiteral("$") + QString::number(price, 'f', 2))}}}});
    }
    // productId is the same 1600000000000 + id that product addresses carry, so the route's
    // subtraction gives back id.
    Dict product{
        {QStringLiteral("productId"), 1600000000000.0 + id},
        {QStringLiteral("subject"), QString(QStringLiteral("Silicone Keyboard Cover Model ") + sid + QStringLiteral(" for 60% Keyboards"))},
        {QStringLiteral("mediaItems"), media},
        {QStringLiteral("moq"), 2},
        {QStringLiteral("unit"), QStringLiteral("piece")},
        {QStringLiteral("price"), Dict{{QStringLiteral("productLadderPrices"), ladder}, {QStringLiteral("currency"), QStringLiteral("USD")}}},
        {QStringLiteral("sku"), Dict{{QStringLiteral("skuAttrs"), List{Dict{{QStringLiteral("id"), 1627207},
                                                                          {QStringLiteral("name"), QStringLiteral("Color")},
                                                                          {QStringLiteral("values"), values}}}},
                                     {QStringLiteral("skuInfoMap"), skuMap}}},
        {QStringLiteral("productKeyIndustryProperties"),
         List{Dict{{QStringLiteral("attrName"), QStringLiteral("Material")}, {QStringLiteral("attrValue"), QStringLiteral("Silicone")}},
              Dict{{QStringLiteral("attrName"), QStringLiteral("Compatible Layout")}, {QStringLiteral("attrValue"), QStringLiteral("60%")}}}},
        {QStringLiteral("productBasicProperties"),
         List{Dict{{QStringLiteral("attrName"), QStringLiteral("Place of Origin")}, {QStringLiteral("attrValue"), QStringLiteral("Guangdong, China")}},
              Dict{{QStringLiteral("attrName"), QStringLiteral("Brand Name")}, {QStringLiteral("attrValue"), QStringLiteral("Velmora")}},
              Dict{{QStringLiteral("attrName"), QStringLiteral("Model Number")}, {QStringLiteral("attrValue"), QString(QStringLiteral("VK") + sid)}},
              Dict{{QStringLiteral("attrName"), QStringLiteral("Material")}, {QStringLiteral("attrValue"), QStringLiteral("Silicone")}}}},
        {QStringLiteral("descriptionUrl"), QString(hostOnly + QStringLiteral("/descriptions/") + sid + QStringLiteral(".html"))}};
    // For ids 3, 6, 9 … the packaging key is left out entirely, rather than set to an empty
    // object.
    if (id % 3 != 0)
        product.set(QStringLiteral("packaging"),
                    Dict{{QStringLiteral("packageSize"), QStringLiteral("32*12*3")}, {QStringLiteral("grossWeight"), QStringLiteral("0.467")},
                         {QStringLiteral("packageType"), QStringLiteral("OPP bag")}});
    return Dict{{QStringLiteral("globalData"),
                 Dict{{QStringLiteral("product"), product},
                      {QStringLiteral("seller"), Dict{{QStringLiteral("companyName"), QStringLiteral("Shenzhen Velmora Technology Co., Ltd.")}}}}}};
}

// The title is read back from the data's subject, so the page title and the JSON subject always
// match.
QString productPage(const QString& host, int id) {
    const Dict data = productData(host, id);
    const QString title = data.value(QStringLiteral("globalData")).toDict().value(QStringLiteral("product")).toDict().text(QStringLiteral("subject"));
    QString page = QStringLiteral("<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>") + title +
                   QStringLiteral(" - Buy Keyboard Cover Product on Alibaba.com</title></head>\n<body>\n"
                                  "<div class=\"detail-breadcrumb\"><a class=\"detail-breadcrumb-home\" href=\"/\">Home</a>");
    // Every crumb links to the same catalog address. The names are inserted without escaping, so
    // the ampersand is already written as an entity.
    for (const char* crumb : {"Consumer Electronics", "Computer Hardware &amp; Software", "Keyboard Covers"})
        page += QStringLiteral(" &gt; <a class=\"detail-breadcrumb-link\" href=\"/catalog/x.html\">") + QLatin1StringView(crumb) +
                QStringLiteral("</a>");
    // The data is serialised straight into the script as one assignment. A second statement then
    // sets loaded on the same object.
    page += QStringLiteral("</div>\n<div id=\"container\"></div>\n<script>window.detailData = ") +
            json::toJson(Value(data), json::TextMode::Raw) + QStringLiteral(";\nwindow.detailData.loaded = true;</script>\n</body></html>\n");
    return page;
}

// Page n lists ids 3n-2 to 3n: page 1 gives products 1–3, page 2 gives 4–6. The route allows only
// one digit, so "/productlist-0.html" lists ids -2 to 0, whose detail links answer 404.
QString listPage(const QString& host, int pageNo) {
    QString page = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Products - Shenzhen Velmora "
                                  "Technology</title></head><body>\n<div class=\"product-list\">\n");
    for (int id = pageNo * 3 - 2; id <= pageNo * 3; ++id) {
        // Each link carries the full productId, matching what the slug helper and the catalog
        // build. For id 2 the tail is
        // "/product-detail/Silicone-Keyboard-Cover-Model-2_1600000000002.html".
        const QString link = QStringLiteral("//") + host.mid(host.indexOf(QLatin1StringView("//")) + 2) +
                             QStringLiteral("/product-detail/") + slug(id) + u'_' + QString::number(1600000000000LL + id) +
                             QStringLiteral(".html");
        // Each card links to its product twice. The image link adds an spm query and the title
        // link does not, so the two addresses differ only by that query.
        page += QStringLiteral("<div class=\"product-card\"><a class=\"product-image\" href=\"") + link +
                QStringLiteral("?spm=a2700.shop_plgr.41413.1\"><img src=\"/kf/H") + QString::number(id) +
                QStringLiteral("-1.jpg\"></a><a class=\"product-title\" href=\"") + link + QStringLiteral("\">Cover ") +
                QString::number(id) + QStringLiteral("</a></div>\n");
    }
    // Only page 1 gets a Next link, and it points to page 2. Every other page ends the chain.
    page += QStringLiteral("</div>\n<div class=\"next-pagination\">");
    if (pageNo == 1) page += QStringLiteral("<a class=\"next-pagination-item next\" href=\"/productlist-2.html\">Next</a>");
    page += QStringLiteral("</div></body></html>\n");
    return page;
}

} // namespace

// Registers the detail, list and description routes on the Alibaba host and adds the crawl
// starting points to the catalog. Each handler reads the base URL from state when the request
// arrives.
void addAlibabaComPages(SandboxState& state) {
    httplib::Server& server = state.host(Host::Alibaba);
    // The number after the last underscore minus 1600000000000 is the product id. For example,
    // "…Model-4_1600000000004.html" gives 4, and a number below the base gives zero or less.
    server.Get(R"(/product-detail/[^/]*_(\d+)\.html)", [&state](const httplib::Request& request, httplib::Response& response) {
        const long long id = std::stoll(request.matches[1]) - 1600000000000LL;
        if (id < 1 || id > kit::maxProduct) {
            response.status = 404;
            return response.set_content("not found", "text/plain");
        }
        response.set_content(kit::utf8(productPage(QString::fromStdString(state.baseUrl(Host::Alibaba)), int(id))), html);
    });
    // The page number is the optional single digit; "/productlist.html" has an empty match and so
    // gives page 1.
    server.Get(R"(/productlist(?:-(\d))?\.html)", [&state](const httplib::Request& request, httplib::Response& response) {
        const int pageNo = request.matches[1].length() > 0 ? std::stoi(request.matches[1]) : 1;
        response.set_content(kit::utf8(listPage(QString::fromStdString(state.baseUrl(Host::Alibaba)), pageNo)), html);
    });
    // Answers every numeric id with no range check and echoes it into the text and image name.
    // These are the descriptionUrl addresses that productData writes.
    server.Get(R"(/descriptions/(\d+)\.html)", [](const httplib::Request& request, httplib::Response& response) {
        const QString id = QString::fromStdString(request.matches[1]);
        response.set_content(kit::utf8(QStringLiteral("<html><body><div class=\"detail-desc\"><p>Keyboard cover ") + id +
                                       QStringLiteral("</p><img src=\"/kf/desc-") + id +
                                       QStringLiteral(".jpg\"></div><script>track()</script></body></html>")),
                             html);
    });
    // Only products 1–3 and the first list page are catalogued. Products 4–6 are reached only
    // through the list's second page.
    for (int id : {1, 2, 3})
        state.catalog.push_back({"alibabacom", "products", Host::Alibaba,
                                 "/product-detail/" + kit::utf8(slug(id)) + "_" + std::to_string(1600000000000LL + id) + ".html"});
    state.catalog.push_back({"alibabacom", "stores", Host::Alibaba, "/productlist.html"});
}

} // namespace velmora::sandbox
