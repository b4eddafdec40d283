/*
 * Builds listing pages of the Ebay host in three layout generations and serves their description
 * frames. Ids pick the layout: 301..309 are framed classic listings, whose condition cell and
 * frame address come from here; 321..329 and 331..333 use the newer layout; and the ids in
 * currentListings use the current one, each with its own price, specifics and frame shape.
 * descriptionFrameAddress gives classic ids a query-style frame address and all others a
 * path-style one. addEbayDescriptionRoutes answers both forms through one handler, which turns ids
 * 331, 332 and 333 into a missing, a slow and a non-HTML frame.
 */
#include "sandbox/ebaylayouts.h"

#include "sandbox/sitepagekit.h"

namespace velmora::sandbox {

namespace {

using namespace kit;

// Content type of the listing pages and of every frame answer, the non-HTML one included.
const char* const html = "text/html; charset=utf-8";

// Newer-layout ids whose description frames fail: with a 404, with a delay, and with bytes that
// are not HTML.
constexpr int missingFrame = 331;
constexpr int slowFrame = 332;
constexpr int garbageFrame = 333;

QString watchTitle(int id) {
    return QStringLiteral("Velmora Automatic Watch Steel Model ") + QString::number(id);
}

// "1,1NN.99": the newer layouts write prices with thousands separators.
QString newLayoutPrice(int id) {
    // For id 325 this gives 100 + 25, so "1,125.99". Every price lies between 1,100.99 and
    // 1,149.99.
    return QStringLiteral("1,") + QString::number(100 + id % 50) + QStringLiteral(".99");
}

// A class attribute as today's minified pages write a single class
// (unquoted) or as the 2021 pages did (quoted).
QString cls(bool minified, const char* name) {
    // The unquoted form works only for a single name without spaces; attributes with several
    // classes are written quoted in full.
    const QString quote = minified ? QString() : QStringLiteral("\"");
    return QStringLiteral("class=") + quote + QLatin1StringView(name) + quote;
}

QString textSpan(bool minified, const QString& text) {
    return QStringLiteral("<span ") + cls(minified, "ux-textspans") + u'>' + text + QStringLiteral("</span>");
}

// One item specific: today's pages write a dl list, minified, with
// comments between tags; the 2021 pages nested divs.
QString specific(bool minified, const QString& label, const QString& value) {
    // The minified form leaves the label without a colon and puts comments around label and value.
    // The value is inserted as given, so callers wrap it in textSpan themselves.
    if (minified)
        return QStringLiteral(
                   "<div class=ux-layout-section-evo__col><dl class=\"ux-labels-values "
                   "ux-labels-values--inline col-6\" data-testid=ux-labels-values><dt "
                   "class=ux-labels-values__labels><div class=ux-labels-values__labels-content><div>"
                   "<!--F#0-->") +
               textSpan(true, label) +
               QStringLiteral("<!--F/--></div></div></dt><!--F/--><dd class=ux-labels-values__values><div "
                              "class=ux-labels-values__values-content><div><!--F#1[0]-->") +
               value + QStringLiteral("<!--F/--></div></div></dd></dl></div>\n");
    // The quoted form adds a colon to the label text inside its span.
    return QStringLiteral(
               "<div class=\"ux-labels-values col-12 ux-labels-values--inline\"><div "
               "class=\"ux-labels-values__labels\"><div class=\"ux-labels-values__labels-content\">"
               "<div>") +
           textSpan(false, label + u':') +
           QStringLiteral("</div></div></div>\n<div class=\"ux-labels-values__values\"><div "
                          "class=\"ux-labels-values__values-content\"><div>") +
           value + QStringLiteral("</div></div></div></div>\n");
}

// The condition as the newer pages write it: the text, then the page's
// "Read more" button and its link to the condition definitions.
QString newLayoutCondition(bool minified) {
    // After the condition come an ellipsis, a button reading "Read more" with a clipped "about the
    // condition", and the definitions link with its clipped note. A reader taking the whole value
    // cell picks up all of this text too.
    return textSpan(minified, QStringLiteral("New with tags: A brand-new, unused, and unworn item")) +
           QStringLiteral("<span class=\"ux-textspans ux-textspans--SECONDARY\"> ...</span>"
                          "<button class=\"ux-action fake-link\" type=\"button\">") +
           textSpan(minified, QStringLiteral("Read more")) + QStringLiteral("<span ") +
           cls(minified, "clipped") + QStringLiteral(">about the condition</span></button><span ") +
           cls(minified, "ux-action") +
           QStringLiteral("><a href=\"https://pages.ebay.com/help/sell/contextual/condition_1.html\" "
                          "target=\"_blank\" class=\"ux-action\"><span class=\"ux-textspans "
                          "ux-textspans--PSEUDOLINK\">See all condition definitions</span><span ") +
           cls(minified, "clipped") + QStringLiteral(">- opens in a new window or tab</span></a></span>");
}

// The frame document has a script and a style in its head and a script after the picture inside
// ds_div. The picture sits under /images/d/<id>.jpg.
QString descriptionDocument(const QString& host, int id) {
    const QString sid = QString::number(id);
    return QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<title>Item description</title>\n"
                          "<script>var gauge = {start: 1};</script>\n<style>p { margin: 0 }</style>\n"
                          "</head>\n<body class=\"desc\">\n<div id=\"ds_div\"><p>Framed watch ") +
           sid + QStringLiteral("</p>\n<p><img src=\"") + host + QStringLiteral("/images/d/") + sid +
           QStringLiteral(".jpg\"></p><script>track(") + sid +
           QStringLiteral(");</script></div>\n</body>\n</html>\n");
}

} // namespace

bool isFramedClassicListing(int id) {
    return id >= 301 && id <= 309;
}

// 330 belongs to neither range; 331..333 are the failing-frame ids.
bool isNewLayoutListing(int id) {
    return (id >= 321 && id <= 329) || (id >= missingFrame && id <= garbageFrame);
}

// Classic ids get the query form naming the item; all others get the path form, which for 341 is
// host/itmdesc/341?t=0&amp;category=31387. Ampersands are written as &amp; because the address
// goes into an attribute.
QString descriptionFrameAddress(const QString& host, int id) {
    const QString sid = QString::number(id);
    if (isFramedClassicListing(id))
        return host + QStringLiteral("/ws/eBayISAPI.dll?ViewItemDescV4&amp;item=") + sid +
               QStringLiteral("&amp;t=1473282971000&amp;tid=10");
    return host + QStringLiteral("/itmdesc/") + sid + QStringLiteral("?t=0&amp;category=31387");
}

// The condition sentence is split in two: its start is in vi-cond-addl-info, and its end is in a
// hidden span with the definitions link. A Read more span follows, and the cell ends in a
// commented-out closing tag.
QString classicConditionCell() {
    return QStringLiteral(
        "<!-- ITEM CONDITION --> <div aria-live=\"polite\"> New: <span id=\"vi-cond-addl-info\">A brand-new, "
        "unused, unopened, undamaged item (where packaging is </span> <span id=\"hiddenContent\" "
        "class=\"u-dspn\" aria-expanded=\"false\" > applicable). See the seller&#039;s listing for full "
        "details.<a href=\"http://pages.ebay.com/help/sell/contextual/condition_11.html\" target=\"_blank\" "
        "class=\"infoLink u-nowrap\" > See all condition definitions<b class=\"g-hdn\">- opens in a new "
        "window or tab</b></a> </span> <span id=\"readFull\" class=\"infoLink u-nowrap\"> ... <a "
        "href=\"javascript:;\">Read more<b class=\"g-hdn\">about the condition</b></a> </span> </div> "
        "<!-- </td> -->");
}

QString newLayoutListing(const QString& host, int id) {
    const QString sid = QString::number(id);
    // Odd ids such as 321 and 323 get the minified page; even ids get the quoted one.
    const bool minified = id % 2 == 1;
    // Used for attribute values that the minified page leaves unquoted, such as data-zoom-src and
    // the frame's src.
    const QString quote = minified ? QString() : QStringLiteral("\"");
    QString page = QStringLiteral("<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>") +
                   watchTitle(id) +
                   QStringLiteral(" | eBay</title>\n<meta property=\"og:title\" content=\"") +
                   watchTitle(id) + QStringLiteral("\"></head>\n<body>\n");
    page += QStringLiteral("<nav class=\"breadcrumbs\" aria-labelledby=\"listedIn\"><h2 class=\"clipped\" "
                           "id=\"listedIn\">Listed in category:</h2><ul>\n");
    for (const char* crumb : {"Jewelry &amp; Watches", "Watches, Parts &amp; Accessories", "Wristwatches"})
        page += QStringLiteral("<li><a ") + cls(minified, "seo-breadcrumb-text") +
                QStringLiteral(" href=\"") + host + QStringLiteral("/b/281/bn_1\" _sp=\"p1\"><span>") +
                QLatin1StringView(crumb) + QStringLiteral("</span></a></li>\n");
    page += QStringLiteral("</ul></nav>\n<div class=\"ux-image-carousel\">\n");
    // The first picture is loaded at once, the others when shown; the
    // carousel ends with the first one again.
    for (int k = 1; k <= 4; ++k) {
        // For id 322 the items show 322-1, 322-2, 322-3 and 322-1 again, with data-idx 0 to 3.
        // Only the first loads by src; the rest use data-src.
        const QString picture =
            host + QStringLiteral("/images/g/") + sid + u'-' + QString::number(k == 4 ? 1 : k);
        page += QStringLiteral("<div class=\"ux-image-carousel-item image-treatment") +
                QString(k == 1 ? QStringLiteral(" active") : QString()) +
                QStringLiteral(" image\" data-idx=\"") + QString::number(k - 1) +
                QStringLiteral("\"><img alt=\"Watch\" ") +
                QString(k == 1 ? QStringLiteral("src") : QStringLiteral("data-src")) + QStringLiteral("=\"") +
                picture + QStringLiteral("/s-l500.jpg\" data-zoom-src=") + quote + picture +
                QStringLiteral("/s-l1600.jpg") + quote + QStringLiteral("></div>\n");
    }
    page += QStringLiteral("</div>\n<div class=\"x-item-title\" data-testid=\"x-item-title\"><h1 ") +
            cls(minified, "x-item-title__mainTitle") +
            QStringLiteral("><span class=\"ux-textspans ux-textspans--BOLD\">") + watchTitle(id) +
            QStringLiteral("</span></h1></div>\n");
    page += QStringLiteral("<div ") + cls(minified, "x-price-primary") +
            QStringLiteral(" data-testid=\"x-price-primary\">") +
            textSpan(minified, QStringLiteral("US $") + newLayoutPrice(id)) + QStringLiteral("</div>\n");
    // Only quoted pages have a Shipping pair, and it stands before and outside the Item specifics
    // section.
    if (!minified)
        page += specific(false, QStringLiteral("Shipping"),
                         textSpan(false, QStringLiteral("Free Standard Shipping. See details")));
    page += QStringLiteral("<div class=\"ux-layout-section-evo ux-layout-section--features\"><h2>Item "
                           "specifics</h2>\n<div class=\"ux-layout-section-evo__row\">\n");
    // The Condition value is the composite from newLayoutCondition, not a single span.
    page += specific(minified, QStringLiteral("Condition"), newLayoutCondition(minified));
    page += specific(minified, QStringLiteral("Brand"), textSpan(minified, QStringLiteral("Velmora")));
    page += specific(minified, QStringLiteral("Model"), textSpan(minified, QStringLiteral("VA") + sid));
    page += specific(minified, QStringLiteral("Case Material"),
                     textSpan(minified, QStringLiteral("Stainless Steel")));
    // Two spans joined by a comma form one value.
    page += specific(minified, QStringLiteral("Features"),
                     textSpan(minified, QStringLiteral("Date Indicator")) + QStringLiteral(", ") +
                         textSpan(minified, QStringLiteral("Water Resistant")));
    // The iframe id is always unquoted; its src is quoted only on quoted pages.
    page += QStringLiteral("</div></div>\n<div class=\"d-item-description\"><iframe id=desc_ifr "
                           "title=\"Item description from the seller\" src=") +
            quote + descriptionFrameAddress(host, id) + quote +
            QStringLiteral(" width=\"100%\"></iframe></div>\n");
    page += QStringLiteral("</body></html>\n");
    return page;
}

namespace {

// One listing of the 2025-26 layout: how it shows its price, where its item
// specifics and its description's address stand.
struct CurrentListing {
    int id;
    const char* price;     // the shown price, or the sale price
    const char* wasPrice;  // the price struck through beside a sale price
    bool dlSpecifics;      // item specifics as dl lists
    bool productDetails;   // the "About this product" block
    bool frameTag;         // the description frame's tag (its address is always in the script data)
    const char* currency;  // schema.org's priceCurrency in the page's JSON-LD
};

// 341 has a sale with a struck-through price, 342 and 344 have dl specifics and a frame tag, 343
// has only the product block, and 345 has no price at all.
const CurrentListing currentListings[] = {
    {341, "C $61.99", "C $88.56", false, true, false, "CAD"},
    {342, "EUR 3,500.00", "", true, true, true, "EUR"},
    {343, "£12.49", "", false, true, false, "GBP"},
    {344, "AU $89.95", "", true, false, true, "AUD"},
    {345, "", "", true, false, true, "CHF"},
};

// Linear search that returns nullptr for ids outside the table.
const CurrentListing* currentListing(int id) {
    for (const CurrentListing& listing : currentListings)
        if (listing.id == id) return &listing;
    return nullptr;
}

// One pair of the "About this product" block.
QString productDetail(const QString& name, const QString& value) {
    return QStringLiteral("<div class=\"x-prp-product-details_col\"><span class=\"x-prp-product-details_name\">") +
           textSpan(false, name) + QStringLiteral("</span><span class=\"x-prp-product-details_value\">") +
           textSpan(false, value) + QStringLiteral("</span></div>");
}

// The address as the page's script data writes it: slashes as \u002F,
// ampersands as \u0026.
QString scriptEscaped(QString address) {
    return address.replace(QStringLiteral("&amp;"), QStringLiteral("\\u0026"))
        .replace(u'/', QStringLiteral("\\u002F"));
}

} // namespace

bool isCurrentLayoutListing(int id) {
    return currentListing(id) != nullptr;
}

// Requires an id for which isCurrentLayoutListing is true, since the lookup's result is used as a
// reference at once.
QString currentLayoutListing(const QString& host, int id) {
    const CurrentListing& listing = *currentListing(id);
    const QString sid = QString::number(id);
    // Read as UTF-8 so the pound sign of 343 survives.
    const QString price = QString::fromUtf8(listing.price);
    // Computed once, because the same address goes into the optional iframe and into the script
    // data.
    const QString frame = descriptionFrameAddress(host, id);
    // The JSON-LD names only the currency, never the price.
    QString page = QStringLiteral("<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>") +
                   watchTitle(id) + QStringLiteral(" | eBay</title>\n<meta property=\"og:title\" content=\"") +
                   watchTitle(id) + QStringLiteral("\">\n<script type=\"application/ld+json\">{\"@context\":"
                                                   "\"https://schema.org/\",\"@type\":\"Product\",\"name\":\"") +
                   watchTitle(id) + QStringLiteral("\",\"offers\":{\"@type\":\"Offer\",\"priceCurrency\":\"") +
                   QLatin1StringView(listing.currency) + QStringLiteral("\",\"availability\":"
                                                                         "\"https://schema.org/InStock\"}}</script>\n"
                                                                         "</head>\n<body>\n");
    page += QStringLiteral("<nav class=\"breadcrumbs\"><ul>");
    for (const char* crumb : {"Jewelry &amp; Watches", "Watches, Parts &amp; Accessories", "Wristwatches"})
        page += QStringLiteral("<li><a class=seo-breadcrumb-text href=\"") + host +
                QStringLiteral("/b/281/bn_1\"><span>") + QLatin1StringView(crumb) + QStringLiteral("</span></a></li>");
    page += QStringLiteral("</ul></nav>\n<div class=\"ux-image-carousel\">");
    // Two webp pictures, both loaded by src with lazy loading.
    for (int k = 1; k <= 2; ++k) {
        const QString picture = host + QStringLiteral("/images/g/") + sid + u'-' + QString::number(k);
        page += QStringLiteral("<div class=\"ux-image-carousel-item image-treatment image\" data-idx=\"") +
                QString::number(k - 1) + QStringLiteral("\"><img alt=\"Watch\" loading=\"lazy\" src=\"") + picture +
                QStringLiteral("/s-l500.webp\" data-zoom-src=\"") + picture + QStringLiteral("/s-l1600.webp\"></div>");
    }
    page += QStringLiteral("</div>\n<div class=\"x-item-title\" data-testid=\"x-item-title\"><h1 "
                           "class=x-item-title__mainTitle><span class=\"ux-textspans ux-textspans--BOLD\">") +
            watchTitle(id) + QStringLiteral("</span></h1></div>\n");
    // Three cases: a plain price when there is no old price (342, 343, 344); a sale block with a
    // fixed "30% off" when there is one (341); and, with no shown price (345), a block giving a
    // fixed 89.00 both in a meta price and as text.
    if (QByteArrayView(listing.wasPrice).isEmpty() && !price.isEmpty()) {
        page += QStringLiteral("<div class=\"x-price-primary\" data-testid=\"x-price-primary\">") +
                textSpan(false, price) + QStringLiteral("</div>\n");
    } else if (!price.isEmpty()) {
        // A discounted listing: the sale price, then the old price struck through.
        page += QStringLiteral("<div class=\"x-bin-price__content\"><span class=\"notranslate\" id=\"mm-saleDscPrc\">") +
                price + QStringLiteral("</span><div class=\"x-additional-info\"><span class=\"ux-textspans "
                                       "ux-textspans--STRIKETHROUGH\">") +
                QString::fromUtf8(listing.wasPrice) +
                QStringLiteral("</span> <span class=\"ux-textspans ux-textspans--EMPHASIS\">30% off</span></div></div>\n");
    } else {
        page += QStringLiteral("<div class=\"x-price-primary\" data-testid=\"x-price-primary\"><meta itemprop=\"price\" "
                               "content=\"89.00\"><span class=\"ux-textspans\">89.00</span>"
                               "</div>\n");
    }
    // The dl specifics come in minified form, with a plain Condition text instead of the
    // composite.
    if (listing.dlSpecifics) {
        page += QStringLiteral("<div class=\"ux-layout-section-evo ux-layout-section--features\"><h2>Item "
                               "specifics</h2>\n<div class=\"ux-layout-section-evo__row\">\n");
        page += specific(true, QStringLiteral("Condition"), textSpan(true, QStringLiteral("New with tags")));
        page += specific(true, QStringLiteral("Brand"), textSpan(true, QStringLiteral("Velmora")));
        page += specific(true, QStringLiteral("Model"), textSpan(true, QStringLiteral("VA") + sid));
        page += QStringLiteral("</div></div>\n");
    }
    // Two rows: the first with two pairs, the second with three.
    if (listing.productDetails) {
        page += QStringLiteral("<div class=\"x-prp-product-details\" data-testid=\"x-prp-product-details\"><div "
                               "class=\"x-prp-product-details_title\"><h2 class=\"ux-textspans ux-textspans--BOLD\">"
                               "About this product</h2></div><div class=\"x-prp-product-details_row\">");
        page += productDetail(QStringLiteral("Brand"), QStringLiteral("Velmora"));
        page += productDetail(QStringLiteral("Type"), QStringLiteral("Wristwatch"));
        page += QStringLiteral("</div><div class=\"x-prp-product-details_row\">");
        page += productDetail(QStringLiteral("Movement"), QStringLiteral("Automatic"));
        page += productDetail(QStringLiteral("Case Size"), QStringLiteral("42 mm"));
        page += productDetail(QStringLiteral("Band Material"), QStringLiteral("Leather &amp; Steel"));
        page += QStringLiteral("</div></div>\n");
    }
    // Without the tag the description div stays empty, and the frame address appears only in the
    // script data below.
    if (listing.frameTag)
        page += QStringLiteral("<div class=\"d-item-description\"><iframe id=\"desc_ifr\" title=\"Item description "
                               "from the seller\" src=\"") +
                frame + QStringLiteral("\" width=\"100%\"></iframe></div>\n");
    else
        page += QStringLiteral("<div class=\"d-item-description\" data-testid=\"d-item-description\"></div>\n");
    page += QStringLiteral("<script>$MC.push({\"w\":[[\"s0-1-4\",0,{\"model\":{\"_type\":\"ItemDescriptionModule\","
                           "\"iFrame\":{\"URL\":\"") +
            scriptEscaped(frame) +
            QStringLiteral("\",\"title\":\"Item description from the seller\"},\"lazyLoad\":true}}]]})</script>\n"
                           "</body></html>\n");
    return page;
}

void addEbayDescriptionRoutes(SandboxState& state) {
    httplib::Server& main = state.host(Host::Ebay);
    // One handler serves both frame routes, and each route captures it by value; the handler holds
    // state by reference.
    const auto answer = [&state](int id, const httplib::Request& request, httplib::Response& response) {
        if (id == missingFrame) {
            response.status = 404;
            return response.set_content("<html><body>Not found</body></html>", html);
        }
        // After the delay (?seconds=, default 3) the normal document follows.
        if (id == slowFrame) sleepUnlessStopping(state, intParam(request, "seconds", 3));
        // The first stored picture, or five fixed bytes when none is stored, labelled as HTML.
        if (id == garbageFrame) {
            const std::string bytes =
                state.pictures.empty() ? std::string("\xff\xd8\xff\x00\x10", 5) : state.pictures.front();
            return response.set_content(bytes, html);
        }
        response.set_content(utf8(descriptionDocument(QString::fromStdString(state.baseUrl(Host::Ebay)), id)),
                             html);
    };
    // The frame of 2016 pages names the item in its query.
    main.Get("/ws/eBayISAPI.dll", [answer](const httplib::Request& request, httplib::Response& response) {
        // A missing item parameter gives id 0, which gets an ordinary description document.
        answer(intParam(request, "item", 0), request, response);
    });
    // The path form takes its id from the digits after /itmdesc/.
    main.Get(R"(/itmdesc/(\d+))", [answer](const httplib::Request& request, httplib::Response& response) {
        answer(std::stoi(request.matches[1]), request, response);
    });
}

} // namespace velmora::sandbox
