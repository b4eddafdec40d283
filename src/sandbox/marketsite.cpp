// The Taobao and Tmall hosts: product pages in GBK with the price shapes the
// sites use (one price, a price range, SKU prices only), description
// scripts, pictures as JPEG bytes, search and shop group list pages over
// several pages, and the pages a collector must survive: one that links back
// to itself, an empty one, a slow one and a captcha page.

#include "sandbox/sandboxstate.h"

#include "common/charset.h"

#include <QBuffer>
#include <QColor>
#include <QImage>

#include <chrono>

namespace velmora::sandbox {

namespace {

// Product ids with a behaviour of their own.
constexpr int emptyProduct = 9000;
// Answered with the captcha page before the id range check and before any moved state is read, so
// a test cannot change it.
constexpr int captchaProduct = 9001;
// Waits ?seconds= (default 2) and then is built like an ordinary product, though it lies outside 1
// to maxProduct.
constexpr int slowProduct = 9002;
// Ordinary products are 1 to maxProduct.
constexpr int maxProduct = 1000;
// Products 501 to 509 are shown as today's pages are: no category names, only
// the marketplace's own category number in the page's set-up script.
constexpr int firstUncategorized = 501;
constexpr int lastUncategorized = 509;

// Indexed by c from 0 to 2 in step with colourIds; the same index picks a colour's SKU price, SKU
// id and its list entry on the page.
const char* const colours[] = {"红色", "白色", "黑色"};
// The property value ids of the colours ("1627207:<id>").
const int colourIds[] = {28326, 28320, 28341};
// Picked by id % 3, so a product's title prefix and its material attribute always name the same
// material.
const char* const materials[] = {"铝合金", "亚克力", "硅胶"};

// Encodes a 64 by 64 image of one flat colour as JPEG at quality 80; addMarketRoutes makes these
// bytes once at start and every picture path is served from them.
QByteArray jpegOf(QColor colour) {
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

// Pages are built as QString and converted to GBK only at the end; the result is the raw bytes in
// a std::string, as httplib takes a body.
std::string gbk(const QString& text) {
    return textToBytes(text, QStringLiteral("GBK")).toStdString();
}

// An absent or empty parameter, or text stoi cannot read or that is out of int range, gives
// fallback. stoi reads a leading number and skips leading blanks, so "12abc" gives 12 and " 7"
// gives 7.
int intParam(const httplib::Request& request, const char* name, int fallback) {
    const std::string text = request.get_param_value(name);
    if (text.empty()) return fallback;
    try {
        return std::stoi(text);
    } catch (...) {
        return fallback;
    }
}

// Keyboard cases, but products 505 to 509, which are phone cases.
QString productTitle(int id) {
    // For example id 505 gives materials[505 % 3], that is materials[1], followed by the
    // phone-case words and 505; id 504 gets the keyboard-case words.
    const bool phoneCase = id >= 505 && id <= lastUncategorized;
    return QString::fromUtf8(materials[id % 3]) +
           QString(phoneCase ? QStringLiteral("手机壳 款") : QStringLiteral("机械键盘外壳 款")) + QString::number(id);
}

// Four price shapes, by id: one price (every SKU at it), a range (each
// colour at its own price, but ids 5, 13, … whose page gives no SKU prices),
// SKU prices only, one price with cents.
QString taobaoPrice(int id) {
    // Traced by id: 8 gives 88.00, 9 the range, 6 an empty em, leaving its price only in the SKU
    // map, and 7 gives 10 + 7 = 17.50.
    switch (id % 4) {
    case 0:
        return QStringLiteral("<em class=\"tb-rmb-num\">88.00</em>");
    case 1:
        return QStringLiteral("<em class=\"tb-rmb-num\">149.00 - 159.00</em>");
    case 2:
        return QStringLiteral("<em class=\"tb-rmb-num\"></em>");
    default:
        return QStringLiteral("<em class=\"tb-rmb-num\">") + QString::number(10 + id) +
               QStringLiteral(".50</em>");
    }
}

// The same four shapes as taobaoPrice in the other site's markup; only the range differs, written
// with no spaces round the dash.
QString tmallPrice(int id) {
    switch (id % 4) {
    case 0:
        return QStringLiteral("<span class=\"tm-price\">88.00</span>");
    case 1:
        return QStringLiteral("<span class=\"tm-price\">149.00-159.00</span>");
    case 2:
        return QStringLiteral("<span class=\"tm-price\"></span>");
    default:
        return QStringLiteral("<span class=\"tm-price\">") + QString::number(10 + id) +
               QStringLiteral(".50</span>");
    }
}

// base is the host's base URL with a scheme before its //. A moved item with a positive price
// replaces the shape chosen by id with that price alone and drops the SKU map; a moved stock of 0
// or more adds a stock span, and a negative one leaves it out.
QString productPage(const std::string& base, int id, bool tmall, const MarketItem& moved) {
    const QString host = QString::fromStdString(base);
    const QString sid = QString::number(id);
    const QString title = productTitle(id);
    QString page = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"gbk\"><title>") + title +
                   QString(tmall ? QStringLiteral("-tmall.com天猫") : QStringLiteral("-淘宝网")) +
                   QStringLiteral("</title></head>\n<body>\n");
    if (tmall)
        page += QStringLiteral("<div class=\"tb-detail-hd\">\n<h1 data-spm=\"1000983\">\n") + title +
                QStringLiteral("\n</h1></div>\n");
    else
        page += QStringLiteral("<h3 class=\"tb-main-title\" data-title=\"") + title +
                QStringLiteral("\">\n") + title + QStringLiteral("\n</h3>\n");
    // Only 501 to 509 carry the category number in a set-up script; every other id gets the named
    // category path in J_Cate.
    if (id >= firstUncategorized && id <= lastUncategorized)
        page += tmall ? QStringLiteral("<script>TShop.Setup({\"itemDO\":{\"categoryId\":\"50018\"},"
                                       "\"rootCatId\":\"11\"});</script>\n")
                      : QStringLiteral("<script>var g_config = {cid:'50018', rcid:'11'};</script>\n");
    else
        page += QStringLiteral("<div id=\"J_Cate\" data-cate=\"键盘外壳-键盘配件-电脑硬件\"></div>\n");
    // The moved price is printed with two decimals, so 12.5 appears as 12.50.
    const QString price = moved.price > 0 ? QString(tmall ? QStringLiteral("<span class=\"tm-price\">%1</span>")
                                                          : QStringLiteral("<em class=\"tb-rmb-num\">%1</em>"))
                                                .arg(moved.price, 0, 'f', 2)
                                          : QString(tmall ? tmallPrice(id) : taobaoPrice(id));
    page += QStringLiteral("<strong id=\"J_StrPrice\">") + price + QStringLiteral("</strong>\n");
    if (moved.stock >= 0)
        page += QStringLiteral("<span id=\"J_SpanStock\" class=\"tb-count\">") + QString::number(moved.stock) +
                QStringLiteral("</span>\n");
    // SKU prices, which the page's script shows once a colour is chosen.
    // A moved price (a test's change at the source) stands alone.
    if (id % 8 != 5 && moved.price <= 0) {
        QString skuMap;
        for (int c = 0; c < 3; ++c) {
            // Matches the visible shapes. id % 4 == 0 gives 88 for every colour and 1 gives 149,
            // 154, 159. For 2, id 6 gives 30.5 + 6 % 7 + c, that is 36.50, 37.50, 38.50. Otherwise
            // it is 10.5 + id, the same as the shown 10+id.50.
            const double skuPrice = id % 4 == 0   ? 88
                                    : id % 4 == 1 ? 149 + c * 5
                                    : id % 4 == 2 ? 30.5 + id % 7 + c
                                                  : 10.5 + id;
            // Each entry's key is ";1627207:<colour id>;". The SKU id is 4000000000000 + id * 10 +
            // c, so every product and colour pair gets its own id while c stays below 10.
            skuMap += QString(c == 0 ? QString() : QStringLiteral(",")) + QStringLiteral("\";1627207:") +
                      QString::number(colourIds[c]) + QStringLiteral(";\":{\"price\":\"") +
                      QString::number(skuPrice, 'f', 2) + QStringLiteral("\",\"stock\":\"12\",\"skuId\":\"") +
                      QString::number(4000000000000LL + id * 10 + c) + QStringLiteral("\",\"oversold\":false}");
        }
        // Two script forms hold the same skuMap text: a set-up object for the second site, or a
        // config call with the first site's spacing.
        page += tmall ? QStringLiteral("<script>TShop.Setup({\"valItemInfo\":{\"skuMap\":{") + skuMap +
                            QStringLiteral("}}});</script>\n")
                      : QStringLiteral("<script>Hub.config.set('sku', {\n    valItemInfo      : {\n        skuMap     : {") +
                            skuMap + QStringLiteral("}\n    }\n});</script>\n");
    }
    page += QStringLiteral("<ul id=\"J_UlThumb\" class=\"tb-thumb\">\n");
    for (int k = 1; k <= 3; ++k) {
        const QString picture = QStringLiteral("//") + host.mid(host.indexOf(QLatin1StringView("//")) + 2) +
                                QStringLiteral("/imgextra/i1/") + sid + u'-' + QString::number(k) +
                                QStringLiteral(".jpg");
        if (tmall)
            page += QStringLiteral("<li class=\"\">\n<a href=\"#\"><img src=\"") + picture +
                    QStringLiteral("_60x60q90.jpg\" alt=\"商品预览图\"></a>\n</li>\n");
        else
            page += QStringLiteral("<li data-index=\"") + QString::number(k - 1) +
                    QStringLiteral("\">\n<div class=\"tb-pic tb-s50\">\n<a href=\"#\"><img data-src=\"") +
                    picture + QStringLiteral("_50x50.jpg\" src=\"") + picture +
                    QStringLiteral("_50x50.jpg_.webp\"></a>\n</div>\n</li>\n");
    }
    page += QStringLiteral("</ul>\n");
    page +=
        QStringLiteral("<dl class=\"J_Prop tb-prop\"><dt class=\"tb-property-type\">颜色分类</dt>\n<dd><ul>");
    // The data-value of each colour is the same "1627207:<id>" text used in the SKU map keys,
    // which ties a chosen colour to its SKU.
    for (int c = 0; c < 3; ++c)
        page += QStringLiteral("<li data-value=\"1627207:") + QString::number(colourIds[c]) +
                QStringLiteral("\"><a href=\"javascript:;\"><span>") + QString::fromUtf8(colours[c]) +
                QStringLiteral("</span></a></li>\n");
    page += QStringLiteral("</ul></dd></dl>\n");
    page += QStringLiteral("<ul class=\"attributes-list\">\n");
    page += QStringLiteral("<li title=\"Velmora\">品牌:&nbsp;Velmora</li>\n");
    page += QStringLiteral("<li title=\"KB") + sid + QStringLiteral("\">型号:&nbsp;KB") + sid +
            QStringLiteral("</li>\n");
    page += QStringLiteral("<li title=\"") + QString::fromUtf8(materials[id % 3]) +
            QStringLiteral("\">材质:&nbsp;") + QString::fromUtf8(materials[id % 3]) +
            QStringLiteral("</li>\n");
    // Also a SKU property: the value of the property block wins.
    page += QStringLiteral("<li title=\"红色\">颜色分类:&nbsp;红色</li>\n");
    page += QStringLiteral("</ul>\n");
    // Both arms of the protocol test give the same address, the host's /desc/<id>.js, so the
    // description script is fetched from this sandbox whatever the page's scheme.
    page += QStringLiteral("<script>var g_config = {descUrl: location.protocol==='http:' ? '") + host +
            QStringLiteral("/desc/") + sid + QStringLiteral(".js' : '") + host + QStringLiteral("/desc/") +
            sid + QStringLiteral(".js'};</script>\n");
    page += QStringLiteral("</body></html>\n");
    return page;
}

// The mobile item page (detail.m.tmall.com): UTF-8, the product only in its
// script data (_DATA_Detail: the item, attribute groups, SKU properties and
// SKUs; _DATA_Mdskip: the SKUs' prices, "0" for the whole item), with the
// price shapes of the desktop pages.
QString mobilePage(const std::string& base, int id) {
    const QString host = QString::fromStdString(base);
    const QString hostOnly = QStringLiteral("//") + host.mid(host.indexOf(QLatin1StringView("//")) + 2);
    const QString sid = QString::number(id);
    QString images;
    for (int k = 1; k <= 3; ++k)
        images += QString(k > 1 ? QStringLiteral(",") : QString()) + u'"' + hostOnly + QStringLiteral("/imgextra/i1/") +
                  sid + u'-' + QString::number(k) + QStringLiteral(".jpg\"");
    QString skus;
    QString values;
    // Entry "0" stands for the whole item. It uses only two shapes: the range when id % 4 == 1,
    // and 88.00 for every other id.
    QString sku2info = QStringLiteral("\"0\":{\"price\":{\"priceText\":\"") +
                       QString(id % 4 == 1 ? QStringLiteral("149.00-159.00") : QStringLiteral("88.00")) +
                       QStringLiteral("\"},\"quantity\":\"36\"}");
    for (int c = 0; c < 3; ++c) {
        const QString skuId = QString::number(4000000000000LL + id * 10 + c);
        const QString vid = QString::number(colourIds[c]);
        skus += QString(c > 0 ? QStringLiteral(",") : QString()) + QStringLiteral("{\"skuId\":\"") + skuId +
                QStringLiteral("\",\"propPath\":\"1627207:") + vid + QStringLiteral("\"}");
        values += QString(c > 0 ? QStringLiteral(",") : QString()) + QStringLiteral("{\"vid\":\"") + vid +
                  QStringLiteral("\",\"name\":\"") + QString::fromUtf8(colours[c]) + QStringLiteral("\"}");
        const double price = id % 4 == 1 ? 149 + c * 5 : 88;
        // priceMoney is in cents and priceText is the same price with two decimals, for example
        // 154 gives "15400" and "154.00".
        sku2info += QStringLiteral(",\"") + skuId + QStringLiteral("\":{\"price\":{\"priceMoney\":\"") +
                    QString::number(int(price * 100)) + QStringLiteral("\",\"priceText\":\"") +
                    QString::number(price, 'f', 2) + QStringLiteral("\"},\"quantity\":\"12\"}");
    }
    const QString material = QString::fromUtf8(materials[id % 3]);
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>") + productTitle(id) +
           QStringLiteral("-tmall.com天猫</title></head>\n<body>\n<div id=\"s-showcase\"></div>\n"
                          "<script>var _DATA_Detail = {\"item\":{\"itemId\":\"") +
           sid + QStringLiteral("\",\"title\":\"") + productTitle(id) + QStringLiteral("\",\"images\":[") + images +
           QStringLiteral("],\"categoryId\":\"50018\",\"rootCategoryId\":\"11\",\"tmallDescUrl\":\"") + hostOnly +
           QStringLiteral("/m/desc/") + sid + QStringLiteral(".htm\"},\"props\":{\"groupProps\":[{\"基本信息\":["
                                                          "{\"品牌\":\"Velmora\"},{\"型号\":\"KB") +
           sid + QStringLiteral("\"},{\"材质\":\"") + material +
           QStringLiteral("\"}]}]},\"skuBase\":{\"skus\":[") + skus +
           QStringLiteral("],\"props\":[{\"pid\":\"1627207\",\"name\":\"颜色分类\",\"values\":[") + values +
           QStringLiteral("]}]}};</script>\n<script>var _DATA_Mdskip = {\"skuCore\":{\"sku2info\":{") + sku2info +
           QStringLiteral("}}};</script>\n</body></html>\n");
}

// The description is a JavaScript string in single quotes, and each \\\" in the C++ source becomes
// \" in the script. Unlike the gallery, its picture URL keeps the scheme of base.
QString descriptionScript(const std::string& base, int id) {
    const QString host = QString::fromStdString(base);
    return QStringLiteral("var desc='<p>描述 ") + QString::number(id) +
           QStringLiteral("</p><p><img src=\\\"") + host + QStringLiteral("/imgextra/d") +
           QString::number(id) + QStringLiteral(".jpg\\\" alt=\\\"细节图\\\"></p>';");
}

// What the marketplace shows in place of a product taken off its shelves.
QString offShelfPage() {
    // Served with status 200 when a test sets goneStatus to 200, so a client can only tell the
    // product is gone from the page text.
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"gbk\"><title>淘宝网 - 宝贝不存在</title></head>"
                          "<body><div class=\"error-notice\">很抱歉，您查看的宝贝不存在，可能已下架或者被转移。</div>"
                          "</body></html>");
}

// It has the product page's title heading and price markup, with a price of 1.00, so only the
// nocaptcha container and the form mark it as a captcha page.
QString captchaPage() {
    return QStringLiteral(
        "<!DOCTYPE html><html><head><meta charset=\"gbk\"><title>验证码拦截</title></head><body>"
        "<h3 class=\"tb-main-title\" data-title=\"亲，请拖动滑块完成验证\">亲，请拖动滑块完成验证</h3>"
        "<div id=\"nocaptcha\" class=\"nc-container\"></div>"
        "<em class=\"tb-rmb-num\">1.00</em>"
        "<form action=\"https://sec.taobao.com/query.htm\"></form></body></html>");
}

// A list page: products first + (pageNo - 1) * per, up to last, and a link
// to the next page while there is one.
QString listPage(const std::string& base, const std::string& path, const std::string& query, int first,
                 int last, int pageNo, int per) {
    // For example first 101, per 3, pageNo 2 gives from 104 and to min(109, 106) = 106, with a
    // next link to page 3. A pageNo past the end lists nothing and has no next link, and pageNo 0
    // starts per ids before first.
    const QString host = QString::fromStdString(base);
    QString page = QStringLiteral("<html><head><meta charset=\"gbk\"><title>店铺宝贝</title></head><body>\n"
                                  "<div class=\"J_TItems\">\n");
    const int from = first + (pageNo - 1) * per;
    const int to = std::min(last, from + per - 1);
    for (int id = from; id <= to; ++id)
        page += QStringLiteral(
                    "<dl class=\"item\"><dd class=\"detail\"><a class=\"item-name J_TGoldData\" href=\"") +
                host + QStringLiteral("/item.htm?spm=a1z10.3&amp;id=") + QString::number(id) +
                QStringLiteral("\" target=\"_blank\">") + productTitle(id) +
                QStringLiteral("</a></dd></dl>\n");
    page += QStringLiteral("</div>\n<div class=\"pagination\">");
    // &pageNo= is added to the fixed query that the caller rebuilds, so the request's own pageNo
    // never piles up in the link.
    if (to < last)
        page += QStringLiteral("<a class=\"J_SearchAsync next\" href=\"") + host +
                QString::fromStdString(path + "?" + query) + QStringLiteral("&amp;pageNo=") +
                QString::number(pageNo + 1) + QStringLiteral("\">下一页</a>");
    page += QStringLiteral("</div></body></html>\n");
    return page;
}

// Checks state.stopping every 20 ms, so a stop ends the wait within about one step; zero or
// negative seconds return at once.
void sleepUnlessStopping(const SandboxState& state, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(qint64(seconds * 1000));
    while (!state.stopping && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// Registers one site's routes on its host's server and adds its catalog entries. The handlers
// capture state by reference, so state must outlive the server, while host, the tmall flag and the
// content type are captured by value.
void addMarket(SandboxState& state, Host host, const std::string& site) {
    httplib::Server& server = state.host(host);
    const bool tmall = site == "tmall";
    const char* html = "text/html;charset=GBK";

    server.Get("/item.htm",
               [&state, host, tmall, html](const httplib::Request& request, httplib::Response& response) {
                   // A missing or unreadable id becomes 0 and ends in the 404 below.
                   const int id = intParam(request, "id", 0);
                   if (id == emptyProduct) return response.set_content(std::string(), html);
                   if (id == captchaProduct) return response.set_content(gbk(captchaPage()), html);
                   // After the wait the slow product is let through the range check by name and
                   // then built like any other.
                   if (id == slowProduct) sleepUnlessStopping(state, intParam(request, "seconds", 2));
                   if (id < 1 || (id > maxProduct && id != slowProduct)) {
                       response.status = 404;
                       return response.set_content("not found", "text/plain");
                   }
                   MarketItem moved;
                   {
                       std::lock_guard lock(state.mutex);
                       // The moved entry is copied under the mutex so that the page is built
                       // without holding the lock; an item with no entry keeps a
                       // default-constructed MarketItem.
                       const auto found = state.marketItems.find({int(host), id});
                       if (found != state.marketItems.end()) moved = found->second;
                   }
                   // A goneStatus of 404 or 410 answers plain text with that status, and 200
                   // answers the off-shelf page. Any other value goes on to the product page.
                   if (moved.goneStatus == 404 || moved.goneStatus == 410) {
                       response.status = moved.goneStatus;
                       return response.set_content("gone", "text/plain");
                   }
                   if (moved.goneStatus == 200) return response.set_content(gbk(offShelfPage()), html);
                   response.set_content(gbk(productPage(state.baseUrl(host), id, tmall, moved)), html);
               });
    server.Get("/m/item.htm", [&state, host](const httplib::Request& request, httplib::Response& response) {
        const int id = intParam(request, "id", 0);
        // The mobile page has no special ids and no moved state; it serves only ids 1 to
        // maxProduct.
        if (id < 1 || id > maxProduct) {
            response.status = 404;
            return response.set_content("not found", "text/plain");
        }
        response.set_content(mobilePage(state.baseUrl(host), id).toUtf8().toStdString(), "text/html;charset=utf-8");
    });
    // The pattern admits only digits, and the id is put into the HTML as it came.
    server.Get(R"(/m/desc/(\d+)\.htm)", [&state, host](const httplib::Request& request, httplib::Response& response) {
        const QString id = QString::fromStdString(request.matches[1]);
        response.set_content((QStringLiteral("<div class=\"content\"><p>描述 ") + id +
                              QStringLiteral("</p><p><img src=\"") + QString::fromStdString(state.baseUrl(host)) +
                              QStringLiteral("/imgextra/d") + id + QStringLiteral(".jpg\"></p></div>"))
                                 .toUtf8()
                                 .toStdString(),
                             "text/html;charset=utf-8");
    });
    server.Get(
        R"(/desc/(\d+)\.js)", [&state, host](const httplib::Request& request, httplib::Response& response) {
            // The matched digits go through stoi, so the description picture is named after the
            // product id.
            response.set_content(gbk(descriptionScript(state.baseUrl(host), std::stoi(request.matches[1]))),
                                 "application/javascript;charset=GBK");
        });
    server.Get(R"(/imgextra/.*\.jpg)",
               [&state](const httplib::Request& request, httplib::Response& response) {
                   // The picture is picked by hashing the path over the pictures made at start, so
                   // within a run a path always gets the same bytes. This needs pictures to be
                   // filled first, which addMarketRoutes does before adding either site.
                   const std::string& bytes =
                       state.pictures[std::hash<std::string>{}(request.path) % state.pictures.size()];
                   response.set_content(bytes, "image/jpeg");
               });
    // Search results: ?count= products (default 12), ?per= a page (default 4).
    server.Get("/search.htm", [&state, host](const httplib::Request& request, httplib::Response& response) {
        // count and per are written back into the next link's query. per is at least 1, so every
        // page moves on, and count 0 or less lists nothing and has no next link.
        const int count = intParam(request, "count", 12);
        const int per = std::max(1, intParam(request, "per", 4));
        const std::string query = "count=" + std::to_string(count) + "&per=" + std::to_string(per);
        response.set_content(gbk(listPage(state.baseUrl(host), "/search.htm", query, 1, count,
                                          intParam(request, "pageNo", 1), per)),
                             "text/html;charset=GBK");
    });
    // A shop's product groups: group 1 holds products 101-109 over three
    // pages, group 2 products 201-204 on one.
    server.Get("/category.htm", [&state, host](const httplib::Request& request, httplib::Response& response) {
        // Any group other than 2 is served as group 1, and its next link names it as 1.
        const int group = intParam(request, "catId", 1);
        const int first = group == 2 ? 201 : 101;
        const int last = group == 2 ? 204 : 109;
        response.set_content(
            gbk(listPage(state.baseUrl(host), "/category.htm", "catId=" + std::to_string(group == 2 ? 2 : 1),
                         first, last, intParam(request, "pageNo", 1), 3)),
            "text/html;charset=GBK");
    });
    // A list whose next page is itself.
    server.Get("/loop.htm", [&state, host](const httplib::Request&, httplib::Response& response) {
        // Every visit gives the same page with one item and a next link to itself, so a collector
        // has to notice the repeat to stop.
        const QString base = QString::fromStdString(state.baseUrl(host));
        const QString page = QStringLiteral("<html><body><a class=\"item-name J_TGoldData\" href=\"") + base +
                             QStringLiteral("/item.htm?id=1\">1</a><a class=\"J_SearchAsync next\" href=\"") +
                             base + QStringLiteral("/loop.htm\">下一页</a></body></html>");
        response.set_content(gbk(page), "text/html;charset=GBK");
    });
    server.Get("/empty.htm", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(std::string(), "text/html;charset=GBK");
    });
    // Pages a test hands over (saved real pages), as bytes.
    server.Get(R"(/saved/(.*))",
               [&state, host](const httplib::Request& request, httplib::Response& response) {
                   std::lock_guard lock(state.mutex);
                   // Keyed by host and full path, so the same saved path can hold different pages
                   // on the two sites. A miss answers 404 with no body, and a hit sends the stored
                   // body with its stored content type.
                   auto found = state.savedPages.find({int(host), request.path});
                   if (found == state.savedPages.end()) {
                       response.status = 404;
                       return;
                   }
                   response.set_content(found->second.first, found->second.second);
               });

    // One example address per behaviour for each site, grouped as products, lists and stores; the
    // mobile item and the special ids are listed for both sites.
    state.catalog.push_back({site, "products", host, "/item.htm?id=1"});
    state.catalog.push_back({site, "products", host, "/item.htm?id=2"});
    state.catalog.push_back({site, "products", host, "/item.htm?id=3"});
    state.catalog.push_back({site, "products", host, "/item.htm?id=4"});
    state.catalog.push_back({site, "products", host, "/m/item.htm?id=1"});
    state.catalog.push_back({site, "products", host, "/item.htm?id=" + std::to_string(emptyProduct)});
    state.catalog.push_back({site, "products", host, "/item.htm?id=" + std::to_string(captchaProduct)});
    state.catalog.push_back({site, "products", host, "/item.htm?id=" + std::to_string(slowProduct)});
    state.catalog.push_back({site, "products", host, "/item.htm?id=" + std::to_string(firstUncategorized)});
    state.catalog.push_back({site, "lists", host, "/search.htm?q=keyboard"});
    state.catalog.push_back({site, "lists", host, "/loop.htm"});
    state.catalog.push_back({site, "lists", host, "/empty.htm"});
    state.catalog.push_back({site, "stores", host, "/category.htm?catId=1"});
    state.catalog.push_back({site, "stores", host, "/category.htm?catId=2"});
}

} // namespace

// The four pictures are made before either site's routes exist, and both sites share them and the
// one state.
void addMarketRoutes(SandboxState& state) {
    for (QColor colour :
         {QColor(200, 40, 40), QColor(40, 160, 60), QColor(40, 60, 200), QColor(220, 200, 40)})
        state.pictures.push_back(jpegOf(colour).toStdString());
    // Each site gets its own host server; the site name alone decides the tmall markup and the
    // catalog entries' site.
    addMarket(state, Host::Taobao, "taobao");
    addMarket(state, Host::Tmall, "tmall");
}

} // namespace velmora::sandbox
