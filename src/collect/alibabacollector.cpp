/*
 * Collects product lists and product details from AliExpress and Alibaba pages with the regex
 * patterns of the site record. getUrls turns each input line into items holding "url" and "pid". A
 * line can be an Alibaba.com detail address, a product page, or a product link rebuilt through
 * productAddress; any other line is treated as a store, and readStorePages follows its list pages
 * from one to the next. getProduct then fills each field named in fields_, in that order. It
 * prefers the page's script data and falls back to the patterns, and it hands Alibaba.com
 * addresses to the alibabacom plugin. readKeywords sets firstKeyword_, which readStoreGroup
 * searches for, so "keywords" must come before "group1" for that search to use the current
 * product.
 */
#include "collect/alibabacollector.h"

#include "backoffice/category.h"
#include "collect/collectmessages.h"
#include "collect/pagedata.h"
#include "collect/sitepatterns.h"
#include "common/http.h"
#include "common/interaction.h"
#include "common/number.h"
#include "common/progress.h"
#include "common/regex.h"
#include "common/text.h"
#include "startup/command.h"
#include "startup/session.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QXmlStreamReader>

#include <algorithm>

namespace velmora {

namespace {

// Matches "<br", any spaces, any slashes, then ">", so "<br>", "<br/>" and "<br />" all become CR
// LF.
const QString lineBreak = QStringLiteral("<br */*>");

// A summary as the page shows it: its line breaks as CR LF, entities decoded.
QString summaryText(const QString& html) {
    return htmlDecode(regexReplace(html, lineBreak, QStringLiteral("\r\n")));
}

// Rows that really matched: regexMatches gives one empty row for no match.
MatchTable realMatches(const QString& text, const QString& pattern) {
    // An empty pattern gives no rows instead of being run against the text.
    if (pattern.isEmpty() || !regexTest(text, pattern)) return {};
    return regexMatches(text, pattern, true);
}

} // namespace

// Only the exact key "aliexpress" sets aliexpress_; every other key takes the Alibaba paths in
// productAddress, readPrice and the currency choice.
AlibabaCollector::AlibabaCollector(const QString& siteKey, CommandContext& context,
                                   PictureFetcher storePicture)
    : siteKey_(siteKey), aliexpress_(siteKey == QLatin1StringView("aliexpress")), context_(context),
      storePicture_(std::move(storePicture)), siteRecord_(context.session.siteDefs.value(siteKey).toDict()),
      fields_(collectFields(context.session.settingsDoc, siteKey)) {}

QString AlibabaCollector::pattern(const QString& key) const {
    return sitePattern(siteRecord_, siteKey_, key);
}

QString AlibabaCollector::fetch(const QString& url) const {
    // An empty address gives an empty page without a request; fetchOnce does the same.
    if (url.isEmpty()) return QString();
    return readPage(url, [&] { return httpGet(context_.session.network, url, QString(), false); });
}

QString AlibabaCollector::fetchOnce(const QString& url) const {
    if (url.isEmpty()) return QString();
    return readPage(url, [&] { return http(context_.session.network).getHtml(url, QString(), 30); });
}

QString AlibabaCollector::absolute(const QString& address, const QString& pageUrl) const {
    // Pages name pictures and links relative to themselves ("//ae01…", "/store/…").
    return QUrl(pageUrl).resolved(QUrl(address)).toString();
}

QString AlibabaCollector::productAddress(const QString& linkKind, const QString& productId) const {
    // Each site's products are read on its own marketplace host.
    const QString host =
        context_.session.settings.value(aliexpress_ ? Settings::aliexpressHost : Settings::alibabaHost);
    // The comparison is case-sensitive, so only "store" gives "gs". For example, kind "store" and
    // id "123" give host + "/product-gs/123-P-wholesalers.html", while "Store" or an empty kind
    // gives "fm".
    const bool fromStore = linkKind.compare(QLatin1StringView("store"), Qt::CaseSensitive) == 0;
    return host + QStringLiteral("/product-") +
           QString(fromStore ? QStringLiteral("gs/") : QStringLiteral("fm/")) + productId +
           QStringLiteral("-P-wholesalers.html");
}

QString AlibabaCollector::alibabaComProductPage() const {
    return sitePattern(context_.session.siteDefs.value(QStringLiteral("alibabacom")).toDict(),
                       QStringLiteral("alibabacom"), QStringLiteral("b"));
}

QList<Dict> AlibabaCollector::getUrls(const QString& urls) {
    const QString productPage = pattern(QStringLiteral("b"));
    const QString productLink = pattern(QStringLiteral("c"));
    // An Alibaba.com product-detail address given here is that product, never a store.
    const QString alibabaCom = aliexpress_ ? QString() : alibabaComProductPage();
    // Tests run in a fixed order: Alibaba.com detail address, product page (pid from group 1),
    // product link, and then any other non-empty line is read as a store.
    return readUrlLines(
        context_, urls, pattern(QStringLiteral("a")), [&](const QString& line, QList<Dict>& items) {
            if (!alibabaCom.isEmpty() && regexTest(line, alibabaCom)) {
                items.append(Dict{{QStringLiteral("url"), line},
                                  {QStringLiteral("pid"), regexGroup(line, alibabaCom, 1)}});
            } else if (!productPage.isEmpty() && regexTest(line, productPage)) {
                items.append(Dict{{QStringLiteral("url"), line},
                                  {QStringLiteral("pid"), regexGroup(line, productPage, 1)}});
            } else if (!productLink.isEmpty() && regexTest(line, productLink)) {
                // In the product link match, column 0 holds the link kind and column 3 holds the
                // product id.
                const QStringList link = regexMatches(line, productLink, false).constFirst();
                items.append(Dict{{QStringLiteral("url"), productAddress(link.value(0), link.value(3))},
                                  {QStringLiteral("pid"), link.value(3)}});
            } else if (!line.isEmpty()) {
                readStorePages(line, items);
            }
        },
        lineReport());
}

Dict AlibabaCollector::readGroups(const QString& page) const {
    Dict groups;
    // Column 0 of each row is the product id and column 1 is its group name; a page without
    // matches gives an empty Dict.
    for (const QStringList& group : realMatches(page, pattern(QStringLiteral("f"))))
        groups.set(group.value(0), htmlDecode(group.value(1)));
    return groups;
}

void AlibabaCollector::readStorePages(const QString& line, QList<Dict>& items) {
    QString first = line;
    // A bare store address gets the list page: "…/store/123" becomes
    // "…/store/123/all-wholesale-products.html", and "…/store/123/" only has the page name added.
    // An address with more after the number is kept as it is.
    if (regexTest(line, QStringLiteral("store/\\d*/?$"))) {
        if (!regexTest(line, QStringLiteral("store/\\d*/$"))) first += u'/';
        first += storeListPage;
    }
    first = setQueryParam(first, QStringLiteral("g"), QStringLiteral("y"));

    const QString product = pattern(QStringLiteral("d"));
    const QString productLink = pattern(QStringLiteral("c"));
    const QString nextLink = pattern(QStringLiteral("e"));
    Dict groups;
    // A next page that leads back to a page already read ends the paging.
    QSet<QString> visited;
    QString address = first;
    while (!address.isEmpty() && !visited.contains(address)) {
        visited.insert(address);
        const QString page = fetch(address);
        // Groups are read again on each page until one of them yields some, and then they are kept
        // for the rest of the paging.
        if (groups.isEmpty()) groups = readGroups(page);
        for (const QStringList& match : realMatches(page, product)) {
            // Column 0 is the text that the link pattern is read from, column 1 is the key into
            // groups, and column 2 is the summary markup.
            if (match.value(0).isEmpty()) continue;
            const QStringList link = productLink.isEmpty()
                                         ? QStringList()
                                         : regexMatches(match.value(0), productLink, false).constFirst();
            items.append(Dict{{QStringLiteral("url"), productAddress(link.value(0), link.value(3))},
                              {QStringLiteral("pid"), link.value(3)},
                              {QStringLiteral("group1"), groups.text(match.value(1))},
                              {QStringLiteral("summary"), summaryText(match.value(2))}});
        }
        const QString next = nextLink.isEmpty() ? QString() : htmlDecode(regexGroup(page, nextLink, 1));
        // The next page's address is resolved against the page just read, not against the first
        // one.
        address = next.isEmpty() ? QString() : absolute(next, address);
    }
}

void AlibabaCollector::getProduct(Dict& item) {
    const QString url = item.text(QStringLiteral("url"));
    const QString alibabaCom = aliexpress_ ? QString() : alibabaComProductPage();
    if (!alibabaCom.isEmpty() && regexTest(url, alibabaCom)) {
        // When no plugin is created, the item is left as it is; either way the Alibaba patterns
        // are not used.
        if (const std::unique_ptr<SitePlugin> reader = createSitePlugin(QStringLiteral("alibabacom"), context_, storePicture_))
            reader->getProduct(item);
        return;
    }
    const QString page = readProductPage(url, [&] { return httpGet(context_.session.network, url, QString(), false); });
    // A page that could not be read gives no product rather than one made
    // of empty values and a freight request.
    if (trimBlanks(page).isEmpty()) return;
    // Cleared so that a keyword from an earlier product never reaches this product's store search.
    firstKeyword_.clear();
    // Pages that carry their product as script data are read from it; what
    // it lacks, and pages without it, are read with the patterns.
    const PageData data(page, pattern(QStringLiteral("data")));

    // Fields are read in fields_ order, and a failed price ends the loop, so fields listed after
    // "price" stay unset.
    for (const QString& key : fields_) {
        if (key == QLatin1StringView("pic")) {
            item.set(key, readPictures(page, url, data));
        } else if (key == QLatin1StringView("des")) {
            item.set(key, readDescription(page, url, data));
        } else if (key == QLatin1StringView("keywords")) {
            item.set(key, readKeywords(page));
        } else if (key == QLatin1StringView("attr")) {
            const Dict attributes = data.attributes();
            // Attributes from the script data are written as JSON; otherwise they come from the
            // attr patterns.
            item.set(key, attributes.isEmpty() ? readAttributes(page) : json::toJson(Value(attributes)));
        } else if (key == QLatin1StringView("group1")) {
            readStoreGroup(item, page, url);
        } else if (key == QLatin1StringView("unit")) {
            readUnit(item, page, data);
        } else if (key == QLatin1StringView("cate")) {
            item.set(key, readCategory(page, data));
        } else if (key == QLatin1StringView("price")) {
            const QString table = data.priceTable();
            // Only readPrice can give no value; a table from the script data always counts as a
            // price.
            const std::optional<QString> price = table.isEmpty() ? readPrice(page) : table;
            // The rest of the product is not read after a price table that failed.
            if (!price) return;
            item.set(key, *price);
            // A discount or new buyer's price is kept beside the regular one, never in its place.
            const QString activity = data.activityPriceTable();
            if (!activity.isEmpty()) item.set(QStringLiteral("activityPrice"), activity);
            // Alibaba prices in yuan; AliExpress in the currency its page data names.
            item.set(QStringLiteral("currency"), !aliexpress_          ? QStringLiteral("CNY")
                                                 : table.isEmpty()     ? QStringLiteral("USD")
                                                                       : data.priceCurrency());
        } else if (key == QLatin1StringView("ship")) {
            const QString freight = siteRecord_.text(QStringLiteral("g"));
            const QString pid = item.text(QStringLiteral("pid"));
            // Asked once: a service that does not answer has no freight to give.
            item.set(key, freight.isEmpty() || pid.isEmpty()
                              ? QString()
                              : readFreight(readSide(messages::freightFailed, [&] {
                                    return fetchOnce(absolute(freight + pid, url));
                                })));
        } else if (key == QLatin1StringView("name1")) {
            const QString title = data.title();
            item.set(key, title.isEmpty() ? patternText(page, key) : trimBlanks(htmlDecode(title)));
        } else if (key == QLatin1StringView("weight")) {
            const QString weight = data.weight();
            item.set(key, weight.isEmpty() ? patternText(page, key) : weight);
        } else if (key == QLatin1StringView("length")) {
            readSize(item, page, data);
        } else if (key == QLatin1StringView("avail")) {
            // Availability is always set to "30", whatever the page says.
            item.set(key, QStringLiteral("30"));
        }
    }
}

QString AlibabaCollector::patternText(const QString& page, const QString& key) const {
    const QString p = pattern(key);
    // Group 1 of the pattern stored under the field's own key, decoded and trimmed; empty when
    // that pattern is missing or does not compile.
    return p.isEmpty() ? QString() : trimBlanks(htmlDecode(regexGroup(page, p, 1)));
}

QString AlibabaCollector::readPictures(const QString& page, const QString& pageUrl,
                                       const PageData& data) const {
    List names;
    // Without a picture fetcher, no pictures are read and the field is an empty JSON list.
    if (!storePicture_) return json::toJson(Value(names));
    QStringList addresses = data.pictures();
    const QString p = pattern(QStringLiteral("pic"));
    if (addresses.isEmpty() && !p.isEmpty()) {
        // Group 1 of the pattern is parsed as a JSON list of addresses; this fallback is used only
        // when the script data names none.
        const Value list = json::parse(trimBlanks(regexGroup(page, p, 1)));
        for (const Value& address : list.toList().items())
            addresses.append(trimBlanks(address.toText()));
    }
    for (const QString& address : std::as_const(addresses)) {
        if (address.isEmpty()) continue;
        // Each address is resolved against the product page, and a picture whose stored name comes
        // back empty is left out of the list.
        const QString name = storePicture_(absolute(address, pageUrl));
        if (!name.isEmpty()) names.append(name);
    }
    return json::toJson(Value(names));
}

QString AlibabaCollector::readDescription(const QString& page, const QString& pageUrl,
                                          const PageData& data) const {
    const QString p = pattern(QStringLiteral("des"));
    const QString onPage = p.isEmpty() ? QString() : trimBlanks(regexGroup(page, p, 1));
    const QString address = data.descriptionUrl();
    // A description found on the page wins; the separate address is fetched only when the page has
    // none and the data names one.
    if (!onPage.isEmpty() || address.isEmpty()) return onPage;
    // The description lives at its own address ("//…" on the page's scheme).
    const QString url = absolute(address, pageUrl);
    return descriptionHtml(readSide(messages::descriptionFailed, [&] { return fetch(url); }), url);
}

QString AlibabaCollector::descriptionHtml(const QString& answer, const QString& url) {
    // Anything but markup (a binary or broken answer) is no description.
    const bool binary = std::any_of(answer.cbegin(), answer.cend(), [](QChar c) {
        // A control character other than tab, CR or LF, or a replacement character left by bad
        // decoding, marks the answer as binary. For example, an answer holding "\0" gives an empty
        // description.
        return (c.unicode() < 0x20 && c != u'\t' && c != u'\r' && c != u'\n') ||
               c == QChar::ReplacementCharacter;
    });
    if (binary || !regexTest(answer, QStringLiteral("<[a-z!]"))) return QString();
    QString html = answer;
    if (regexTest(html, QStringLiteral("<body")))
        html = regexGroup(html, QStringLiteral("<body[^>]*>([\\s\\S]*?)(?:</body>|$)"), 1);
    // The backreference makes each closing tag match its opening tag, so a script and a style in
    // the same text are removed separately, with their contents.
    html = regexReplace(html, QStringLiteral("<(script|style)[^>]*>[\\s\\S]*?</\\1>"), QString());
    // Pictures named relative to the description's address are stored by
    // their full address.
    for (const QStringList& tag :
         realMatches(html, QStringLiteral("(<img\\s[^>]*?src\\s*=\\s*['\"]?([^'\" >]+)[^>]*>)"))) {
        const QString source = tag.value(1);
        const QString full = QUrl(url).resolved(QUrl(htmlDecode(source))).toString();
        if (full == source || full.isEmpty()) continue;
        QString pointed = tag.value(0);
        pointed.replace(source, full);
        // Every copy of the same tag in the text is rewritten at once, so a later identical row
        // finds nothing left to replace.
        html.replace(tag.value(0), pointed);
    }
    return trimBlanks(html);
}

QString AlibabaCollector::readKeywords(const QString& page) {
    const QString p = pattern(QStringLiteral("keywords"));
    List keywords;
    if (p.isEmpty()) return json::toJson(Value(keywords));
    // Only the first match is used, and each of its groups is a keyword. firstKeyword_ takes the
    // first group trimmed but not decoded, and empty groups are dropped.
    const QStringList groups = regexMatches(page, p, false).constFirst();
    firstKeyword_ = trimBlanks(groups.value(0));
    for (const QString& group : groups) {
        const QString keyword = trimBlanks(group);
        if (!keyword.isEmpty()) keywords.append(trimBlanks(htmlDecode(keyword)));
    }
    return json::toJson(Value(keywords));
}

QString AlibabaCollector::readAttributes(const QString& page) const {
    Dict attributes;
    const QString blocks = pattern(QStringLiteral("attr1"));
    const QString pairs = pattern(QStringLiteral("attr11"));
    if (!blocks.isEmpty() && !pairs.isEmpty()) {
        // Pairs are looked for only inside group 1 of "attr1"; in each pair row, column 1 is the
        // name and column 3 is the value, and a pair without a name is dropped.
        const QString block = regexGroup(page, blocks, 1);
        for (const QStringList& pair : realMatches(block, pairs)) {
            const QString name = trimBlanks(htmlDecode(pair.value(1)));
            if (!name.isEmpty()) attributes.set(name, trimBlanks(htmlDecode(pair.value(3))));
        }
    }
    const QString multi = pattern(QStringLiteral("attr2"));
    const QString values = pattern(QStringLiteral("attr22"));
    if (!multi.isEmpty() && !values.isEmpty()) {
        // Each "attr2" row gives a name (column 0) and a text (column 1) whose "attr22" values are
        // joined with commas. For example, "Red" and "Blue" become "Red,Blue", and a name with no
        // values gets an empty string.
        for (const QStringList& attribute : realMatches(page, multi)) {
            const QString name = trimBlanks(htmlDecode(attribute.value(0)));
            if (name.isEmpty()) continue;
            QStringList found;
            for (const QStringList& value : realMatches(attribute.value(1), values)) {
                const QString text = trimBlanks(htmlDecode(value.value(0)));
                if (!text.isEmpty()) found.append(text);
            }
            attributes.set(name, found.join(u','));
        }
    }
    return json::toJson(Value(attributes));
}

void AlibabaCollector::readStoreGroup(Dict& item, const QString& page, const QString& pageUrl) const {
    // A summary or group already taken from the store's list page is kept, and no search is made.
    if (!item.text(QStringLiteral("summary")).isEmpty() || !item.text(QStringLiteral("group1")).isEmpty())
        return;
    const QString storeSearch = pattern(QStringLiteral("h"));
    const QString searchAddress =
        storeSearch.isEmpty() ? QString() : trimBlanks(regexGroup(page, storeSearch, 1));
    // Without the store's search page there is nobody to ask.
    if (searchAddress.isEmpty()) return;
    // For example, a record "i" holding "?q=KEYWORD&min=PMIN" and the first keyword "led lamp"
    // give "?q=" followed by the encoded keyword and then "&min=", because the price placeholders
    // are removed.
    const QString query = siteRecord_.text(QStringLiteral("i"))
                              .replace(QStringLiteral("KEYWORD"), urlEncode(firstKeyword_, false))
                              .remove(QStringLiteral("PMIN"))
                              .remove(QStringLiteral("PMAX"));
    const QString found = fetch(absolute(htmlDecode(searchAddress) + query, pageUrl));
    // The product id comes from the address box: it is matched as text,
    // never as a piece of the pattern.
    const QString product =
        siteRecord_.text(QStringLiteral("j"))
            .replace(QStringLiteral("PID"), QRegularExpression::escape(item.text(QStringLiteral("pid"))));
    // A product pattern that does not compile leaves the item's group and summary unset.
    if (product.isEmpty() || !regexValid(product)) return;
    // Column 0 is the key into the result page's groups and column 1 is the summary; without a
    // match, the empty row sets both to empty text.
    const QStringList match = regexMatches(found, product, false).constFirst();
    item.set(QStringLiteral("group1"), readGroups(found).text(match.value(0)));
    item.set(QStringLiteral("summary"), summaryText(match.value(1)));
}

void AlibabaCollector::readUnit(Dict& item, const QString& page, const PageData& data) const {
    const QString unitName = data.unit();
    // Values from the script data win. A lot size from the data means selling by lot, even when
    // that size is zero.
    if (!unitName.isEmpty()) {
        const QString lotnum = data.lotSize();
        item.set(QStringLiteral("unit"), trimBlanks(htmlDecode(unitName)));
        item.set(QStringLiteral("lotnum"), lotnum);
        item.set(QStringLiteral("salemethod"),
                 lotnum.isEmpty() ? QStringLiteral("sell_by_piece") : QStringLiteral("sell_by_lot"));
        return;
    }
    const QString p = pattern(QStringLiteral("unit"));
    const QStringList unit = p.isEmpty() ? QStringList() : regexMatches(page, p, false).constFirst();
    const QString lotnum = trimBlanks(unit.value(1));
    item.set(QStringLiteral("unit"), trimBlanks(htmlDecode(unit.value(2))));
    item.set(QStringLiteral("lotnum"), lotnum);
    // Column 1 of the pattern is the lot size and column 2 is the unit. A lot is sold by lot only
    // when its size reads as a positive number, so "5" sells by lot, while "" or "0" sells by
    // piece.
    item.set(QStringLiteral("salemethod"),
             readNumber(lotnum) > 0 ? QStringLiteral("sell_by_lot") : QStringLiteral("sell_by_piece"));
}

QString AlibabaCollector::readCategory(const QString& page, const PageData& data) const {
    // The page's own category, or the nearest parent of it, when the
    // account's tree holds it as a leaf: its path, which names that leaf.
    for (const QString& id : data.categoryIds()) {
        // Ids are tried in the data's order; the first one that is a leaf and has a non-empty path
        // is used.
        if (!isLeafCate(context_.session.dataConn, id)) continue;
        Dict names;
        Dict values;
        const QString path = getCateInfo(context_.session.dataConn, id, names, values);
        if (!path.isEmpty()) return path;
    }
    const QString crumbs = data.categoryNames();
    if (!crumbs.isEmpty()) return htmlDecode(crumbs);
    QStringList names;
    for (const QStringList& match : realMatches(page, pattern(QStringLiteral("cate")))) {
        const QString name = trimBlanks(match.value(0));
        if (!name.isEmpty()) names.append(name);
    }
    // For example, matches "Home" and "Lights" give "Home >> Lights"; no matches give an empty
    // string.
    return htmlDecode(names.join(QStringLiteral(" >> ")));
}

void AlibabaCollector::readSize(Dict& item, const QString& page, const PageData& data) const {
    const QString p = pattern(QStringLiteral("length"));
    QStringList size = data.size();
    // The data's size is used only when its first value, the length, is present; otherwise the
    // first pattern match gives length, width and height in that order.
    if (size.value(0).isEmpty())
        size = p.isEmpty() ? QStringList() : regexMatches(page, p, false).constFirst();
    item.set(QStringLiteral("length"), size.value(0));
    item.set(QStringLiteral("width"), size.value(1));
    item.set(QStringLiteral("height"), size.value(2));
}

std::optional<QString> AlibabaCollector::readPrice(const QString& page) const {
    const MatchTable options = realMatches(page, pattern(QStringLiteral("option")));
    // Option names become keys of the table, and keys are written without
    // escapes: a quote in one would make the table unreadable, so neither
    // site keeps them.
    const auto optionName = [&](qsizetype n) {
        // n counts from 1, and a number past the last option gives an empty name; for example, an
        // option named 5" screen becomes 5 screen.
        return trimBlanks(htmlDecode(options.value(n - 1).value(0))).remove(u'"').remove(u'\'');
    };

    Dict table;
    // The first block is named after option 1 even when the page has no options, in which case its
    // key is empty.
    QString current = optionName(1);
    table.set(current, List());
    int block = 1;
    double previousMax = 0;
    for (const QStringList& tier : realMatches(page, pattern(QStringLiteral("price")))) {
        const double lowest = readNumber(tier.value(0));
        // A tier whose lowest quantity is zero, negative or unreadable is skipped and does not
        // change previousMax.
        if (lowest <= 0) continue;
        if (lowest <= previousMax) {
            // Quantities start again: the next option's block. AliExpress
            // pages show each option's tiers twice, Alibaba pages once.
            ++block;
            // Block 1 belongs to option 1. On AliExpress, blocks 2, 3 and 4 map to options (2+1)/2
            // = 1, 2 and 2, because each option's tiers are shown twice; on Alibaba, block 2 is
            // option 2.
            const qsizetype option = aliexpress_ ? (block + 1) / 2 : block;
            // Running out of option names keeps the tiers read so far on AliExpress, but on
            // Alibaba it fails the whole price, and getProduct then stops.
            if (option > options.size()) {
                if (aliexpress_) break;
                return std::nullopt;
            }
            current = optionName(option);
            table.set(current, List());
        }
        const double highest = readNumber(tier.value(1));
        table.slot(current).asList().append(
            Dict{{QStringLiteral("min"), plainNumber(lowest)},
                 {QStringLiteral("max"), plainNumber(highest)},
                 {QStringLiteral("pri"), plainNumber(readNumber(tier.value(2)))},
                 {QStringLiteral("days"), plainNumber(readNumber(tier.value(3)))}});
        previousMax = std::round(highest);
    }
    return json::toJson(Value(table));
}

QString AlibabaCollector::readFreight(const QString& xml) {
    QXmlStreamReader reader(xml);
    // The root element must be <list>; any other root, or an empty answer, gives an empty value.
    if (!reader.readNextStartElement() || reader.name() != QLatin1StringView("list")) return QString();
    Dict freight;
    while (reader.readNextStartElement()) {
        if (reader.name() != QLatin1StringView("freight")) {
            reader.skipCurrentElement();
            continue;
        }
        QString company;
        QString discount;
        while (reader.readNextStartElement()) {
            if (reader.name() == QLatin1StringView("company"))
                company = reader.readElementText();
            else if (reader.name() == QLatin1StringView("discount"))
                discount = reader.readElementText();
            else
                reader.skipCurrentElement();
        }
        discount = discount.trimmed();
        // Keyed by the trimmed, lowercased company. A discount of exactly "100" means all_free and
        // any other value means all_standard; for example, " EMS " with "100" gives the key "ems"
        // with type all_free.
        freight.set(company.trimmed().toLower(),
                    Dict{{QStringLiteral("type"), discount == QLatin1StringView("100")
                                                      ? QStringLiteral("all_free")
                                                      : QStringLiteral("all_standard")},
                         {QStringLiteral("discount"), plainNumber(readNumber(discount))}});
    }
    // A parse error anywhere discards the whole answer, including freight entries already read.
    if (reader.hasError()) return QString();
    return json::toJson(Value(freight));
}

} // namespace velmora
