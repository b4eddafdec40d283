#include "sandbox/ebaylayouts.h"

#include "sandbox/sitepagekit.h"

namespace velmora::sandbox {

namespace {

using namespace kit;

const char* const html = "text/html; charset=utf-8";

constexpr int missingFrame = 331;
constexpr int slowFrame = 332;
constexpr int garbageFrame = 333;

QString watchTitle(int id) {
    return QStringLiteral("Velmora Automatic Watch Steel Model ") + QString::number(id);
}

// "1,1NN.99": the newer layouts write prices with thousands separators.
QString newLayoutPrice(int id) {
    return QStringLiteral("1,") + QString::number(100 + id % 50) + QStringLiteral(".99");
}

// A class attribute as today's minified pages write a single class
// (unquoted) or as the 2021 pages did (quoted).
QString cls(bool minified, const char* name) {
    const QString quote = minified ? QString() : QStringLiteral("\"");
    return QStringLiteral("class=") + quote + QLatin1StringView(name) + quote;
}

QString textSpan(bool minified, const QString& text) {
    return QStringLiteral("<span ") + cls(minified, "ux-textspans") + u'>' + text + QStringLiteral("</span>");
}

// One item specific: today's pages write a dl list, minified, with
// comments between tags; the 2021 pages nested divs.
QString specific(bool minified, const QString& label, const QString& value) {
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

bool isNewLayoutListing(int id) {
    return (id >= 321 && id <= 329) || (id >= missingFrame && id <= garbageFrame);
}

QString descriptionFrameAddress(const QString& host, int id) {
    const QString sid = QString::number(id);
    if (isFramedClassicListing(id))
        return host + QStringLiteral("/ws/eBayISAPI.dll?ViewItemDescV4&amp;item=") + sid +
               QStringLiteral("&amp;t=1473282971000&amp;tid=10");
    return host + QStringLiteral("/itmdesc/") + sid + QStringLiteral("?t=0&amp;category=31387");
}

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
    const bool minified = id % 2 == 1;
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
    if (!minified)
        page += specific(false, QStringLiteral("Shipping"),
                         textSpan(false, QStringLiteral("Free Standard Shipping. See details")));
    page += QStringLiteral("<div class=\"ux-layout-section-evo ux-layout-section--features\"><h2>Item "
                           "specifics</h2>\n<div class=\"ux-layout-section-evo__row\">\n");
    page += specific(minified, QStringLiteral("Condition"), newLayoutCondition(minified));
    page += specific(minified, QStringLiteral("Brand"), textSpan(minified, QStringLiteral("Velmora")));
    page += specific(minified, QStringLiteral("Model"), textSpan(minified, QStringLiteral("VA") + sid));
    page += specific(minified, QStringLiteral("Case Material"),
                     textSpan(minified, QStringLiteral("Stainless Steel")));
    page += specific(minified, QStringLiteral("Features"),
                     textSpan(minified, QStringLiteral("Date Indicator")) + QStringLiteral(", ") +
                         textSpan(minified, QStringLiteral("Water Resistant")));
    page += QStringLiteral("</div></div>\n<div class=\"d-item-description\"><iframe id=desc_ifr "
                           "title=\"Item description from the seller\" src=") +
            quote + descriptionFrameAddress(host, id) + quote +
            QStringLiteral(" width=\"100%\"></iframe></div>\n");
    page += QStringLiteral("</body></html>\n");
    return page;
}

void addEbayDescriptionRoutes(SandboxState& state) {
    httplib::Server& main = state.host(Host::Ebay);
    const auto answer = [&state](int id, const httplib::Request& request, httplib::Response& response) {
        if (id == missingFrame) {
            response.status = 404;
            return response.set_content("<html><body>Not found</body></html>", html);
        }
        if (id == slowFrame) sleepUnlessStopping(state, intParam(request, "seconds", 3));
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
        answer(intParam(request, "item", 0), request, response);
    });
    main.Get(R"(/itmdesc/(\d+))", [answer](const httplib::Request& request, httplib::Response& response) {
        answer(std::stoi(request.matches[1]), request, response);
    });
}

} // namespace velmora::sandbox
