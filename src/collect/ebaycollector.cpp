#include "collect/ebaycollector.h"

#include "collect/collectmessages.h"
#include "collect/pagedata.h"
#include "collect/sitepatterns.h"
#include "common/http.h"
#include "common/httptransfer.h"
#include "common/interaction.h"
#include "common/progress.h"
#include "common/regex.h"
#include "common/text.h"
#include "startup/command.h"
#include "startup/session.h"

#include <QSet>
#include <QUrl>

namespace velmora {

namespace {

const QString siteKey = QStringLiteral("ebay");
const QString pageCharset = QStringLiteral("utf-8");
constexpr int fetchAttempts = 3;

QString fetchPage(Network& network, const QString& url) {
    return transferFetch(network, url, fetchAttempts, pageCharset, false);
}

QString resolved(const QString& base, const QString& address) {
    return QUrl(base).resolved(QUrl(address)).toString();
}

// The address of one picture object. Listing pages of the picture carousel
// name the full-size picture "maxImageUrl" and the shown one "displayImgUrl";
// simpler pages give "src".
QString pictureAddress(const Dict& picture) {
    for (const char* key : {"src", "maxImageUrl", "displayImgUrl"}) {
        const QString address = trimBlanks(picture.text(QLatin1StringView(key)));
        if (!address.isEmpty()) return address;
    }
    return QString();
}

// The largest picture an image tag of the picture gallery names: the zoomed
// one, else the one loaded when shown, else its source.
QString pictureTagAddress(const QString& tag) {
    for (const char* attribute : {"data-zoom-src", "data-src", "src"}) {
        // Minified pages leave attribute values unquoted.
        const QString found = regexGroup(
            tag,
            QStringLiteral("\\s") + QLatin1StringView(attribute) + QStringLiteral("=[\"']?([^\"'\\s>]*)"), 1);
        const QString address = trimBlanks(htmlDecode(found));
        if (!address.isEmpty()) return address;
    }
    return QString();
}

// The description document of a frame: its body without scripts and
// styles; empty when the answer is no HTML (a binary body, an error text).
QString frameDescription(const QString& answer) {
    if (answer.contains(QChar::ReplacementCharacter) || answer.contains(QChar(0))) return QString();
    // Line breaks part words in HTML: they become blanks before the collapse.
    const QString text = collapseWhitespace(QString(answer).replace(u'\r', u' ').replace(u'\n', u' '));
    if (!regexTest(text, QStringLiteral("<[a-z!/][^>]*>"))) return QString();
    QString body = regexGroup(text, QStringLiteral("<body[^>]*>(.*)</body>"), 1);
    if (body.isEmpty()) body = regexGroup(text, QStringLiteral("<body[^>]*>(.*)$"), 1);
    if (body.isEmpty() && !regexTest(text, QStringLiteral("<(?:html|head|body)\\b"))) body = text;
    body = regexReplace(body, QStringLiteral("<script.*?</script>|<style.*?</style>|<!--.*?-->"), QString());
    return trimBlanks(body);
}

// A price text as a number text: "1,299.99" and "1.299,99" both give 1299.99.
QString priceNumber(const QString& text) {
    QString number = regexGroup(text, QStringLiteral("([0-9][0-9.,]*)"), 1);
    const qsizetype comma = number.lastIndexOf(u',');
    const qsizetype point = number.lastIndexOf(u'.');
    if (comma > point && number.size() - comma - 1 != 3) {
        // A decimal comma: the points are thousands separators.
        number.remove(u'.');
        number.replace(u',', u'.');
    } else {
        number.remove(u',');
    }
    while (number.endsWith(u'.'))
        number.chop(1);
    return number;
}

// A string of the page's script data as text: "https:\u002F\u002F…" is
// "https://…".
QString scriptText(const QString& raw) {
    return json::parse(QString(QStringLiteral("[\"") + raw + QStringLiteral("\"]"))).toList().at(1).toText();
}

} // namespace

EbayCollector::EbayCollector(CommandContext& context, PictureFetcher storePicture)
    : context_(context), storePicture_(std::move(storePicture)),
      siteRecord_(context.session.siteDefs.value(siteKey).toDict()),
      fields_(collectFields(context.session.settingsDoc, siteKey)),
      mainSite_(context.session.settings.value(Settings::ebayHost)),
      storesSite_(context.session.settings.value(Settings::ebayStoresHost)) {}

QString EbayCollector::pattern(const QString& key) const {
    return sitePattern(siteRecord_, siteKey, key);
}

QString EbayCollector::fetch(const QString& address) const {
    return readPage(address, [&] { return fetchPage(context_.session.network, address); });
}

bool EbayCollector::isStorePage(const QString& address) const {
    // The stores site is a host of its own ("stores.ebay.com"); an installation
    // may point the setting elsewhere, so its address counts as well.
    if (regexTest(address, QStringLiteral("stores\\."))) return true;
    return !storesSite_.isEmpty() && address.startsWith(storesSite_, Qt::CaseInsensitive);
}

QList<Dict> EbayCollector::getUrls(const QString& urls) {
    const QString productPage = pattern(QStringLiteral("b"));
    return readUrlLines(context_, urls, pattern(QStringLiteral("a")),
                        [&](const QString& line, QList<Dict>& items) {
                            if (!productPage.isEmpty() && regexTest(line, productPage))
                                items.append(Dict{{QStringLiteral("url"), line}});
                            else if (!line.isEmpty())
                                readResultPages(line, items);
                        },
                        lineReport());
}

void EbayCollector::readResultPages(const QString& firstPage, QList<Dict>& items) {
    // A next page that leads back to a page already read ends the paging.
    QSet<QString> visited;
    QString page = firstPage;
    while (!page.isEmpty()) {
        const QString address = setQueryParam(page, QStringLiteral("_dmd"), QStringLiteral("1"));
        if (visited.contains(address)) break;
        visited.insert(address);
        const bool store = isStorePage(address);
        const QString productLink = pattern(store ? QStringLiteral("d2") : QStringLiteral("d"));
        const QString nextLink = pattern(store ? QStringLiteral("e2") : QStringLiteral("e"));
        const QString html = fetch(address);
        if (!productLink.isEmpty()) {
            for (const QStringList& match : regexMatches(html, productLink, true)) {
                if (!match.value(0).isEmpty())
                    items.append(
                        Dict{{QStringLiteral("url"), resolved(address, htmlDecode(match.value(0)))}});
            }
        }
        const QString next = nextLink.isEmpty() ? QString() : htmlDecode(regexGroup(html, nextLink, 1));
        page = next.isEmpty() ? QString() : resolved(store ? storesSite_ : mainSite_, next);
    }
}

void EbayCollector::getProduct(Dict& item) {
    // Comments are left out: today's pages put them between any two tags,
    // older ones comment out cell ends inside item specifics.
    const QString url = item.text(QStringLiteral("url"));
    const QString page = regexReplace(
        readProductPage(url, [&] { return fetchPage(context_.session.network, url); }), QStringLiteral("<!--.*?-->"),
        QString());
    // A page that could not be read gives no product rather than an empty one.
    if (trimBlanks(page).isEmpty()) return;

    for (const QString& key : fields_) {
        QString value;
        if (key == QLatin1StringView("name1")) {
            value = readTitle(page);
        } else if (key == QLatin1StringView("des")) {
            value = readDescription(page, item.text(QStringLiteral("url")));
        } else if (key == QLatin1StringView("pic")) {
            value = readPictures(page);
        } else if (key == QLatin1StringView("attr")) {
            value = readAttributes(page);
        } else if (key == QLatin1StringView("cate")) {
            value = categoryPath(page, pattern(key));
        } else if (key == QLatin1StringView("price")) {
            value = readPrice(page);
        } else if (key == QLatin1StringView("avail")) {
            value = QStringLiteral("30");
        } else {
            continue;
        }
        item.set(key, value);
    }
    if (item.contains(QStringLiteral("price"))) item.set(QStringLiteral("currency"), readCurrency(page));
}

// The currency of the price: the sign or code its text shows ("C $61.99",
// "EUR 3,500.00", "£12.49"), else schema.org's priceCurrency, else the one
// the page's script data names, else US dollars.
QString EbayCollector::readCurrency(const QString& page) const {
    const QString text = pattern(QStringLiteral("pricetext"));
    QString code = text.isEmpty() ? QString() : currencyOfPriceText(htmlDecode(regexGroup(page, text, 1)));
    if (code.isEmpty())
        code = regexGroup(page, QStringLiteral("itemprop=[\"']priceCurrency[\"'][^>]*content=[\"']([A-Za-z]{3})"), 1);
    if (code.isEmpty())
        code = regexGroup(page, QStringLiteral("content=[\"']([A-Za-z]{3})[\"'][^>]*itemprop=[\"']priceCurrency"), 1);
    const QString data = pattern(QStringLiteral("pricecur"));
    if (code.isEmpty() && !data.isEmpty()) code = regexGroup(page, data, 1);
    return code.isEmpty() ? QStringLiteral("USD") : code.toUpper();
}

// The title of the listing, or else the one the page gives for sharing.
QString EbayCollector::readTitle(const QString& page) const {
    for (const QString& key : {QStringLiteral("name1"), QStringLiteral("name2")}) {
        const QString p = pattern(key);
        const QString title = p.isEmpty() ? QString() : trimBlanks(htmlDecode(regexGroup(page, p, 1)));
        if (!title.isEmpty()) return title;
    }
    return QString();
}

// The description on the page itself, or else the document of the page's
// description frame. A frame address that cannot be read leaves it empty.
QString EbayCollector::readDescription(const QString& page, const QString& pageUrl) const {
    const QString inPage = pattern(QStringLiteral("des"));
    const QString found = inPage.isEmpty() ? QString() : trimBlanks(regexGroup(page, inPage, 1));
    if (!found.isEmpty()) return found;
    const QString frame = pattern(QStringLiteral("desurl"));
    QString address = frame.isEmpty() ? QString() : trimBlanks(htmlDecode(regexGroup(page, frame, 1)));
    // Today's pages may name the frame only in their script data.
    const QString data = pattern(QStringLiteral("desurl2"));
    if (address.isEmpty() && !data.isEmpty()) address = trimBlanks(scriptText(regexGroup(page, data, 1)));
    if (address.isEmpty()) return QString();
    const QString target = resolved(pageUrl, address);
    const QString answer = readSide(messages::descriptionFailed, [&] {
        return readPage(target, [&] {
            http client(context_.session.network);
            return client.getHtml(target, pageCharset, descriptionSeconds);
        });
    });
    return frameDescription(answer);
}

// The carousel's picture objects; pages without them name each picture in
// an image tag of the picture gallery ("pic2"), or only their main picture
// ("pic3"). Each address is stored once.
QString EbayCollector::readPictures(const QString& page) const {
    List names;
    if (!storePicture_) return json::toJson(Value(names));
    QStringList addresses;
    const QString objects = pattern(QStringLiteral("pic"));
    if (!objects.isEmpty()) {
        const Value parsed = json::parse(regexGroup(page, objects, 1));
        for (const Value& picture : parsed.toList().items())
            addresses.append(pictureAddress(picture.toDict()));
    }
    const QString tags = pattern(QStringLiteral("pic2"));
    if (addresses.isEmpty() && !tags.isEmpty() && regexTest(page, tags)) {
        for (const QStringList& match : regexMatches(page, tags, true))
            addresses.append(pictureTagAddress(match.value(0)));
    }
    // A page without either still names its main picture for sharing.
    const QString shared = pattern(QStringLiteral("pic3"));
    if (addresses.isEmpty() && !shared.isEmpty())
        addresses.append(trimBlanks(htmlDecode(regexGroup(page, shared, 1))));
    QSet<QString> seen;
    for (const QString& address : std::as_const(addresses)) {
        if (address.isEmpty() || address.contains(placeholderMarker, Qt::CaseSensitive)) continue;
        if (seen.contains(address)) continue;
        seen.insert(address);
        const QString name = storePicture_(address);
        if (!name.isEmpty()) names.append(name);
    }
    return json::toJson(Value(names));
}

QString EbayCollector::readAttributes(const QString& page) const {
    Dict attributes;
    const QString p = pattern(QStringLiteral("attr"));
    if (p.isEmpty()) return json::toJson(Value(attributes));
    // The page's own link texts and hidden helper texts are no part of a value.
    const QString linkTexts = pattern(QStringLiteral("attrdrop"));
    const QString skipped = pattern(QStringLiteral("attrskip"));
    for (const QStringList& match : regexMatches(page, p, true)) {
        QString name = trimBlanks(collapseWhitespace(htmlDecode(stripTags(match.value(0)))));
        while (name.endsWith(u':'))
            name = trimBlanks(name.chopped(1));
        name.remove(u'\'');
        if (name.isEmpty() || (!skipped.isEmpty() && regexTest(name, skipped))) continue;
        QString value = match.value(1);
        if (!linkTexts.isEmpty()) value = regexReplace(value, linkTexts, QStringLiteral(" "));
        value = stripTags(htmlDecode(value));
        if (!linkTexts.isEmpty()) value = regexReplace(value, linkTexts, QStringLiteral(" "));
        value = regexReplace(collapseWhitespace(value), QStringLiteral("(?:\\s*(?:\\.\\.\\.|-|\\|))+\\s*$"),
                             QString());
        attributes.set(name, trimBlanks(value));
    }
    return json::toJson(Value(attributes));
}

// The listing's price, else the sale price a discounted listing shows alone.
QString EbayCollector::readPrice(const QString& page) const {
    QString price;
    for (const QString& key : {QStringLiteral("price"), QStringLiteral("price2")}) {
        const QString p = pattern(key);
        if (price.isEmpty() && !p.isEmpty()) price = priceNumber(htmlDecode(regexGroup(page, p, 1)));
    }
    // Without a price no table: one without its price could not be read later.
    if (price.isEmpty()) return QString();
    return QStringLiteral("{'':[{'min':1,'max':500,'pri':PRICE,'days':3}]}")
        .replace(QStringLiteral("PRICE"), price);
}

} // namespace velmora
