/*
 * Turns Alibaba.com addresses into product records. getUrls sorts each line of the address box
 * into a single product page or the first page of a store list, which readStoreList follows page
 * by page to gather product links. getProduct then reads one product page's embedded data into the
 * fields the settings ask for. All regex patterns come from the site record under short keys
 * through pattern(), and list and description pages are fetched by a plain GET. Pictures go
 * through the injected storePicture_ callback, and prices come out as JSON tables of quantity
 * tiers keyed by option names.
 */
#include "collect/alibabacomcollector.h"

#include "collect/alibabacollector.h"
#include "collect/pagedata.h"
#include "collect/sitepatterns.h"
#include "common/http.h"
#include "common/number.h"
#include "common/regex.h"
#include "common/text.h"
#include "startup/command.h"
#include "startup/session.h"

#include <QSet>
#include <QUrl>

#include <algorithm>

namespace velmora {

namespace {

// Key of this site in the session's site definitions and collect settings; also handed to
// sitePattern for every pattern lookup.
const QString siteKey = QStringLiteral("alibabacom");
// The most a buyer may order when a tier names no upper bound.
constexpr int openTierMax = 9999;

// Resolves a link found on a page against that page's address, so relative links such as
// "/product-detail/x.html" become full addresses.
QString absolute(const QString& address, const QString& pageUrl) {
    return QUrl(pageUrl).resolved(QUrl(address)).toString();
}

// One price tier as the price table stores it, numbers as plain text. A max below min, such as 0
// for a ladder step without an upper bound, becomes openTierMax: min 100, max 0, price 2.5 gives
// max 9999. The days field is always left empty.
Dict tier(double min, double max, double price) {
    return Dict{{QStringLiteral("min"), plainNumber(min)},
                {QStringLiteral("max"), plainNumber(max >= min ? max : openTierMax)},
                {QStringLiteral("pri"), plainNumber(price)},
                {QStringLiteral("days"), QString()}};
}

} // namespace

// The site record and the list of fields to collect are read once, at construction, from the
// session.
AlibabaComCollector::AlibabaComCollector(CommandContext& context, PictureFetcher storePicture)
    : context_(context), storePicture_(std::move(storePicture)),
      siteRecord_(context.session.siteDefs.value(siteKey).toDict()),
      fields_(collectFields(context.session.settingsDoc, siteKey)) {}

// Looks up one of this site's regex patterns by key; callers treat an empty result as "the site
// defines none" and skip the step that needs it.
QString AlibabaComCollector::pattern(const QString& key) const {
    return sitePattern(siteRecord_, siteKey, key);
}

// Plain GET through the session's network, wrapped by readPage; used for store list pages and
// description pages, while product pages go through readProductPage.
QString AlibabaComCollector::fetch(const QString& address) const {
    return readPage(address, [&] { return httpGet(context_.session.network, address, QString(), false); });
}

QList<Dict> AlibabaComCollector::getUrls(const QString& urls) {
    // Pattern "b" recognises a product-detail address; its first group is taken as the product id.
    const QString productPage = pattern(QStringLiteral("b"));
    // Each line that readUrlLines hands over (checked with pattern "a") becomes either one product
    // item or, for any other non-empty line, the start of a store list that may expand into many
    // items.
    return readUrlLines(context_, urls, pattern(QStringLiteral("a")), [&](const QString& line, QList<Dict>& items) {
        if (!productPage.isEmpty() && regexTest(line, productPage))
            items.append(Dict{{QStringLiteral("url"), line}, {QStringLiteral("pid"), regexGroup(line, productPage, 1)}});
        else if (!line.isEmpty())
            readStoreList(line, items);
    });
}

// A store's product list over its pages; a next page that leads back to a
// page already read ends the paging.
void AlibabaComCollector::readStoreList(const QString& firstPage, QList<Dict>& items) {
    // Pattern "d" matches each product link on a list page; "e" captures the next page's link in
    // its first group.
    const QString productLink = pattern(QStringLiteral("d"));
    const QString nextLink = pattern(QStringLiteral("e"));
    const QString productPage = pattern(QStringLiteral("b"));
    // visited stops a loop of next links; listed drops a product met again, on the same page or on
    // a later one.
    QSet<QString> visited;
    QSet<QString> listed;
    QString address = firstPage;
    // Paging ends at an empty next address or at one already read: pages 1 → 2 → 1 stops after
    // page 2.
    while (!address.isEmpty() && !visited.contains(address)) {
        visited.insert(address);
        const QString page = fetch(address);
        if (!productLink.isEmpty() && regexTest(page, productLink)) {
            for (const QStringList& match : regexMatches(page, productLink, true)) {
                // Links are HTML-decoded first (an &amp; in a query string) and then resolved
                // against the list page they were found on.
                const QString url = absolute(htmlDecode(match.value(0)), address);
                // A card links its product twice (picture and title).
                if (match.value(0).isEmpty() || listed.contains(url)) continue;
                listed.insert(url);
                // The pid is taken from the resolved address with the same product-detail pattern
                // getUrls uses.
                items.append(Dict{{QStringLiteral("url"), url}, {QStringLiteral("pid"), regexGroup(url, productPage, 1)}});
            }
        }
        // Without a next-link pattern only the first page is read.
        const QString next = nextLink.isEmpty() ? QString() : htmlDecode(regexGroup(page, nextLink, 1));
        address = next.isEmpty() ? QString() : absolute(next, address);
    }
}

// Fills the item in place, only with the fields named in fields_; a field not listed is never
// read, so no description request is made unless "des" is asked for.
void AlibabaComCollector::getProduct(Dict& item) {
    const QString url = item.text(QStringLiteral("url"));
    const QString page =
        readProductPage(url, [&] { return httpGet(context_.session.network, url, QString(), false); });
    // PageData parses the data object the "data" pattern locates in the page; find takes a dotted
    // path into it.
    const PageData data(page, pattern(QStringLiteral("data")));
    const QString title = trimBlanks(htmlDecode(data.find(u"product.subject").toText()));
    // A page without its product data (a wall, an error page) gives no product.
    if (title.isEmpty()) return;
    for (const QString& key : fields_) {
        if (key == QLatin1StringView("name1")) {
            item.set(key, title);
        } else if (key == QLatin1StringView("pic")) {
            item.set(key, readPictures(data, url));
        } else if (key == QLatin1StringView("des")) {
            const QString address = trimBlanks(data.find(u"product.descriptionUrl").toText());
            const QString target = address.isEmpty() ? QString() : absolute(address, url);
            // The description sits on a page of its own, fetched only when the data names one, and
            // its HTML is cut out by AlibabaCollector's description reader.
            item.set(key, target.isEmpty() ? QString() : AlibabaCollector::descriptionHtml(fetch(target), target));
        } else if (key == QLatin1StringView("attr")) {
            item.set(key, json::toJson(Value(readAttributes(data))));
        } else if (key == QLatin1StringView("cate")) {
            // The category comes from the page HTML rather than the data object, with the pattern
            // stored under the key "cate".
            item.set(key, categoryPath(page, pattern(key)));
        } else if (key == QLatin1StringView("unit")) {
            const QString unit = trimBlanks(data.find(u"product.unit").toText());
            item.set(key, unit);
            // The sale method is set to by-piece for every product, whatever unit the page gives.
            item.set(QStringLiteral("salemethod"), QStringLiteral("sell_by_piece"));
        } else if (key == QLatin1StringView("price")) {
            item.set(key, readPrice(data));
            item.set(QStringLiteral("currency"), QStringLiteral("USD"));
        } else if (key == QLatin1StringView("weight")) {
            const double weight = readNumber(data.find(u"product.packaging.grossWeight").toText());
            // Written with up to 12 significant digits; a weight of zero, below zero or unreadable
            // leaves the field empty.
            item.set(key, weight > 0 ? QString::number(weight, 'g', 12) : QString());
        } else if (key == QLatin1StringView("length")) {
            // "20*15*3" in centimetres: length, width, height.
            const QStringList size =
                trimBlanks(data.find(u"product.packaging.packageSize").toText()).split(u'*', Qt::SkipEmptyParts);
            // The key "length" fills three fields; missing parts leave them empty, so "20*15"
            // gives no height.
            item.set(QStringLiteral("length"), size.value(0).trimmed());
            item.set(QStringLiteral("width"), size.value(1).trimmed());
            item.set(QStringLiteral("height"), size.value(2).trimmed());
        } else if (key == QLatin1StringView("avail")) {
            // A fixed availability of 30 for every product.
            item.set(key, QStringLiteral("30"));
        }
    }
}

// Takes only media of type image, with their big picture address; each is stored through
// storePicture_ and only names it returns are kept, so with no fetcher the result is an empty JSON
// array.
QString AlibabaComCollector::readPictures(const PageData& data, const QString& pageUrl) const {
    List names;
    for (const Value& media : data.find(u"product.mediaItems").toList().items()) {
        const Dict& entry = media.toDict();
        if (entry.text(QStringLiteral("type")) != QLatin1StringView("image")) continue;
        const QString address = trimBlanks(entry.value(QStringLiteral("imageUrl")).toDict().text(QStringLiteral("big")));
        const QString name = address.isEmpty() || !storePicture_ ? QString() : storePicture_(absolute(address, pageUrl));
        if (!name.isEmpty()) names.append(name);
    }
    return json::toJson(Value(names));
}

// The quantity tiers of the order quantity ladder, under every SKU whose own
// price differs from the ladder's first; one option without a name when no
// SKU is priced apart.
QString AlibabaComCollector::readPrice(const PageData& data) const {
    // The ladder keeps only steps priced above 0; first is the first such price and is what SKU
    // prices are compared with.
    List ladder;
    double first = 0;
    for (const Value& step : data.find(u"product.price.productLadderPrices").toList().items()) {
        const Dict& entry = step.toDict();
        const double price = entry.value(QStringLiteral("price")).toNumber();
        if (!(price > 0)) continue;
        if (first == 0) first = price;
        ladder.append(tier(entry.value(QStringLiteral("min")).toNumber(), entry.value(QStringLiteral("max")).toNumber(),
                           price));
    }
    // Maps "attrId:valueId" to the value's name, the form in which SKU keys name their options.
    Dict valueNames;
    for (const Value& attribute : data.find(u"product.sku.skuAttrs").toList().items())
        for (const Value& value : attribute.toDict().value(QStringLiteral("values")).toList().items())
            valueNames.set(attribute.toDict().text(QStringLiteral("id")) + u':' + value.toDict().text(QStringLiteral("id")),
                           trimBlanks(value.toDict().text(QStringLiteral("name"))));
    const Dict& skus = data.find(u"product.sku.skuInfoMap").toDict();
    // Each SKU gets one tier, from the minimum order (at least 1) up to openTierMax.
    const double moq = std::max(1.0, data.find(u"product.moq").toNumber());
    Dict table;
    bool apart = false;
    for (qsizetype i = 0; i < skus.count(); ++i) {
        const double price = skus.valueAt(i).toDict().value(QStringLiteral("price")).toDict().value(QStringLiteral("price")).toNumber();
        if (!(price > 0)) continue;
        // A single SKU priced apart from the first ladder price is enough to keep the per-SKU
        // table.
        apart = apart || price != first;
        QStringList names;
        // A SKU key such as "10:1;20:5" is split on ';' and each pair looked up, giving a name
        // like "Red / XL".
        for (const QString& value : skus.keyAt(i).split(u';', Qt::SkipEmptyParts))
            names.append(valueNames.text(value));
        table.set(names.join(QStringLiteral(" / ")).remove(u'"').remove(u'\''), List{tier(moq, openTierMax, price)});
    }
    // Worked: ladder 2.5 then 2.0 with every SKU at 2.5 gives one unnamed option holding both
    // ladder tiers; one SKU at 2.8 keeps the SKU rows instead and drops the ladder.
    if (!apart) {
        table = Dict();
        if (!ladder.isEmpty()) table.set(QString(), ladder);
    }
    // No ladder and no SKU priced apart gives an empty field rather than "{}".
    return table.isEmpty() ? QString() : json::toJson(Value(table));
}

// Key industry properties are read before basic ones and win over a basic property of the same
// name; option attributes then replace any property that shares their name.
Dict AlibabaComCollector::readAttributes(const PageData& data) const {
    Dict attributes;
    for (QStringView block : {u"product.productKeyIndustryProperties", u"product.productBasicProperties"}) {
        for (const Value& property : data.find(block).toList().items()) {
            const QString name = trimBlanks(property.toDict().text(QStringLiteral("attrName")));
            if (!name.isEmpty() && !attributes.contains(name))
                attributes.set(name, trimBlanks(property.toDict().text(QStringLiteral("attrValue"))));
        }
    }
    // The options a buyer picks from, each with its values.
    for (const Value& attribute : data.find(u"product.sku.skuAttrs").toList().items()) {
        QStringList values;
        for (const Value& value : attribute.toDict().value(QStringLiteral("values")).toList().items())
            values.append(trimBlanks(value.toDict().text(QStringLiteral("name"))));
        const QString name = trimBlanks(attribute.toDict().text(QStringLiteral("name")));
        // An option's values are joined with commas, as "Red,Blue"; an option without a name is
        // left out.
        if (!name.isEmpty()) attributes.set(name, values.join(u','));
    }
    return attributes;
}

} // namespace velmora
