/*
 * Reads DHgate and Tradetang pages into collected items. getUrls sorts the box's lines into
 * product pages and list pages; readListPages follows each list page's next links and gathers
 * product addresses; getProduct then reads one product page and fills the item for each field the
 * settings collect. Each step reads its site pattern from the site record, and an empty pattern
 * skips that step. The constructor fixes the state every step shares: the site key, whether the
 * site is Tradetang, the picture fetcher, the collected fields and the site's web address.
 * Tradetang differs in how links resolve, how list rows group products, where details come from
 * and how its description arrives.
 */
#include "collect/dhgatecollector.h"

#include "collect/collectmessages.h"
#include "collect/sitepatterns.h"
#include "common/http.h"
#include "common/interaction.h"
#include "common/number.h"
#include "common/progress.h"
#include "common/regex.h"
#include "common/text.h"
#include "startup/command.h"
#include "startup/session.h"

#include <QSet>
#include <QUrl>

#include <array>

namespace velmora {

namespace {

// Labels of the product details table.
const QString productNameLabel = QStringLiteral("Product Name");
const QString summaryLabel = QStringLiteral("Short Description");
const QString dhgateWeightLabel = QStringLiteral("Gross Weight/Package");
const QString tradetangWeightLabel = QStringLiteral("G.W./package");
const QString packageSizeLabel = QStringLiteral("Package Size");
const QString quantityLabel = QStringLiteral("Quantity");

// DHgate's table rows that are product fields, not attributes.
const std::array<QString, 7> dhgateFieldLabels{
    productNameLabel,          summaryLabel,  dhgateWeightLabel,
    packageSizeLabel,          quantityLabel, QStringLiteral("Item Code"),
    QStringLiteral("Category")};

QString fetchPage(Network& network, const QString& url) {
    return httpGet(network, url, QString(), false);
}

// Resolves a relative link the way a browser would: "p2.html" against ".../list/p1.html" gives
// ".../list/p2.html".
QString resolved(const QString& base, const QString& address) {
    return QUrl(base).resolved(QUrl(address)).toString();
}

// A price tier: each number is the one at the start of its text, 0 when
// there is none; whole numbers stay integers in the price table.
Dict tier(const QString& min, const QString& max, const QString& price, const QString& days) {
    const double lowest = readNumber(min);
    double highest = readNumber(max);
    // A tier without a highest quantity ("100+") ends where it starts.
    if (highest == 0) highest = lowest;
    // Example: "10", "49", "2.35" and "" give min 10, max 49, pri 2.35 and days 0.
    return Dict{{QStringLiteral("min"), jsonNumber(lowest)},
                {QStringLiteral("max"), jsonNumber(highest)},
                {QStringLiteral("pri"), jsonNumber(readNumber(price))},
                {QStringLiteral("days"), jsonNumber(readNumber(days))}};
}

// Any lot number text, even "1", sells by the lot; only an empty one sells by the piece, so
// "lotnum" must be set before this call.
void setSaleMethod(Dict& item) {
    item.set(QStringLiteral("salemethod"), item.text(QStringLiteral("lotnum")).isEmpty()
                                               ? QStringLiteral("sell_by_piece")
                                               : QStringLiteral("sell_by_lot"));
}

// Title, summary, weight and package size out of the product details rows.
void writeProductDetails(const Dict& rows, const QString& weightLabel, Dict& item) {
    item.set(QStringLiteral("name1"), rows.text(productNameLabel));
    item.set(QStringLiteral("summary"), rows.text(summaryLabel));
    // The pattern matches at the very start of the text, so "0.5 kg" gives "0.5" but text that
    // opens with a letter gives an empty weight.
    item.set(QStringLiteral("weight"), regexGroup(rows.text(weightLabel), QStringLiteral("([\\d\\.]*)"), 1));
    // "12.5 * 10 * 3" gives length 12.5, width 10 and height 3; without a match QList::value
    // yields empty strings for all three.
    const MatchTable size = regexMatches(
        rows.text(packageSizeLabel), QStringLiteral("([\\d\\.]*) \\* ([\\d\\.]*) \\* ([\\d\\.]*)"), false);
    item.set(QStringLiteral("length"), size.value(0).value(0));
    item.set(QStringLiteral("width"), size.value(0).value(1));
    item.set(QStringLiteral("height"), size.value(0).value(2));
}

} // namespace

// fields_ lists the fields the settings collect for this site, and its order is the order
// getProduct fills them in.
DhgateCollector::DhgateCollector(const QString& siteKey, CommandContext& context, PictureFetcher storePicture)
    : siteKey_(siteKey), tradetang_(siteKey == QLatin1StringView("tradetang")), context_(context),
      storePicture_(std::move(storePicture)), siteRecord_(context.session.siteDefs.value(siteKey).toDict()),
      fields_(collectFields(context.session.settingsDoc, siteKey)),
      webAddress_(
          context.session.settings.value(tradetang_ ? Settings::tradetangHost : Settings::dhgateHost)) {}

QString DhgateCollector::pattern(const QString& key) const {
    return sitePattern(siteRecord_, siteKey_, key);
}

// List pages and side pages go through readPage; product pages take readProductPage in getProduct
// instead.
QString DhgateCollector::fetch(const QString& address) const {
    return readPage(address, [&] { return fetchPage(context_.session.network, address); });
}

QList<Dict> DhgateCollector::getUrls(const QString& urls) {
    const QString productPage = pattern(QStringLiteral("b"));
    return readUrlLines(context_, urls, pattern(QStringLiteral("a")),
                        [&](const QString& line, QList<Dict>& items) {
                            // With no product-page pattern every non-empty line is treated as a
                            // list page.
                            if (!productPage.isEmpty() && regexTest(line, productPage))
                                items.append(Dict{{QStringLiteral("url"), line}});
                            else if (!line.isEmpty())
                                readListPages(line, items);
                        },
                        lineReport());
}

void DhgateCollector::readListPages(const QString& firstPage, QList<Dict>& items) {
    const QString productLinks = pattern(QStringLiteral("d"));
    const QString nextLink = pattern(QStringLiteral("e"));
    // A next page that leads back to a page already read ends the paging.
    QSet<QString> visited;
    QString address = firstPage;
    // Addresses are compared as exact strings, so a page reached under a differently written
    // address is read again.
    while (!address.isEmpty() && !visited.contains(address)) {
        visited.insert(address);
        const QString html = fetch(address);
        if (!productLinks.isEmpty() && regexTest(html, productLinks)) {
            // A Tradetang list row holds up to three products, one per group.
            const int groups = tradetang_ ? 3 : 1;
            for (const QStringList& match : regexMatches(html, productLinks, true)) {
                for (int g = 0; g < groups; ++g) {
                    const QString link = htmlDecode(trimBlanks(match.value(g)));
                    if (link.isEmpty()) continue;
                    // Tradetang links resolve against the site's web address, DHgate links against
                    // the list page they were found on.
                    items.append(
                        Dict{{QStringLiteral("url"), resolved(tradetang_ ? webAddress_ : address, link)}});
                }
            }
        }
        const QString next = nextLink.isEmpty() ? QString() : htmlDecode(regexGroup(html, nextLink, 1));
        // A Tradetang next link is appended to the store script address as text, not resolved.
        if (next.isEmpty())
            address.clear();
        else if (tradetang_)
            address = webAddress_ + QStringLiteral("/store/index.php") + next;
        else
            address = resolved(webAddress_, next);
    }
}

// On an unreadable or blocked page the item keeps only its "url", which is how the caller sees no
// product.
void DhgateCollector::getProduct(Dict& item) {
    const QString url = item.text(QStringLiteral("url"));
    const QString page = readProductPage(url, [&] { return fetchPage(context_.session.network, url); });
    // A page that could not be read, or the site's block page in its place,
    // gives no product rather than one made of that page's text.
    if (trimBlanks(page).isEmpty()) return;
    const QString blocked = pattern(QStringLiteral("block"));
    if (!blocked.isEmpty() && regexTest(page, blocked)) return;

    // Keys outside this chain are ignored; for DHgate "name1" does nothing here because the "attr"
    // step writes the title and other details.
    for (const QString& key : fields_) {
        if (key == QLatin1StringView("pic")) {
            item.set(key, readPictures(page, url));
        } else if (key == QLatin1StringView("des")) {
            item.set(key, readDescription(page, url));
        } else if (key == QLatin1StringView("attr")) {
            item.set(key, readAttributes(page, item));
        } else if (key == QLatin1StringView("name1") && tradetang_) {
            readTradetangDetails(page, item);
        } else if (key == QLatin1StringView("cate")) {
            item.set(key, categoryPath(page, pattern(key)));
        } else if (key == QLatin1StringView("price")) {
            item.set(key, readPrices(page));
            // The currency is set only when prices are collected.
            item.set(QStringLiteral("currency"), QStringLiteral("USD")); // DHgate and Tradetang price in dollars
        } else if (key == QLatin1StringView("avail")) {
            item.set(key, QStringLiteral("30"));
        }
    }
}

// Returns picture names in page order; a picture the fetcher could not store is dropped, and with
// no pattern, no fetcher or no match the result is an empty list.
QString DhgateCollector::readPictures(const QString& page, const QString& pageUrl) const {
    List names;
    const QString p = pattern(QStringLiteral("pic"));
    if (p.isEmpty() || !storePicture_ || !regexTest(page, p)) return json::toJson(Value(names));
    for (const QStringList& match : regexMatches(page, p, true)) {
        const QString address = trimBlanks(htmlDecode(match.value(0)));
        if (address.isEmpty()) continue;
        const QString name = storePicture_(resolved(pageUrl, address));
        if (!name.isEmpty()) names.append(name);
    }
    return json::toJson(Value(names));
}

// For DHgate the first group of the match is the description; for Tradetang it is the address of
// the script that holds it.
QString DhgateCollector::readDescription(const QString& page, const QString& pageUrl) const {
    const QString p = pattern(QStringLiteral("des"));
    if (p.isEmpty()) return QString();
    const QString found = trimBlanks(regexGroup(page, p, 1));
    if (!tradetang_ || found.isEmpty()) return found;
    // Tradetang writes the description as a script: var content="…";
    QString script =
        readSide(messages::descriptionFailed, [&] { return fetch(resolved(pageUrl, htmlDecode(found))); });
    // Example: var content="<p>a \"b\"</p>"; becomes <p>a "b"</p>; both wrapper strings are
    // removed wherever they occur in the text.
    script.remove(QStringLiteral("var content=\""));
    script.remove(QStringLiteral("\";"));
    script.replace(QStringLiteral("\\\""), QStringLiteral("\""));
    return script;
}

// Each match gives a label in its first group and a value in its second; a label met again
// replaces the earlier value.
Dict DhgateCollector::readLabelledRows(const QString& page, const QString& key, bool dropApostrophes) const {
    Dict rows;
    const QString p = pattern(key);
    if (p.isEmpty()) return rows;
    for (const QStringList& match : regexMatches(page, p, true)) {
        QString label = trimBlanks(match.value(0));
        if (label.isEmpty()) continue;
        label = htmlDecode(label);
        // Only attribute labels lose apostrophes; detail labels must stay as the product field
        // labels are written.
        if (dropApostrophes) label.remove(u'\'');
        rows.set(label, htmlDecode(trimBlanks(match.value(1))));
    }
    return rows;
}

QString DhgateCollector::readAttributes(const QString& page, Dict& item) const {
    Dict attributes = readLabelledRows(page, QStringLiteral("attr"), true);
    if (!tradetang_) {
        writeProductDetails(attributes, dhgateWeightLabel, item);
        // "10 pieces / lot" is sold by the lot of ten; "1 piece" by the piece.
        const QString quantity = attributes.text(quantityLabel);
        // "10 pieces / lot" first gives unit "pieces", then the lot match gives lotnum "10" and
        // unit "pieces"; "1 piece" gives unit "piece" and no lot number.
        QString unit = regexGroup(quantity, QStringLiteral("\\d* *([^ ]*)"), 1);
        const MatchTable lot = regexMatches(quantity, QStringLiteral("(\\d*) ([^ ]*) / lot"), false);
        const QString lotnum = lot.value(0).value(0);
        if (!lotnum.isEmpty()) unit = lot.value(0).value(1);
        item.set(QStringLiteral("unit"), unit);
        item.set(QStringLiteral("lotnum"), lotnum);
        setSaleMethod(item);
        // The product field rows were written to the item above, so removing them leaves only real
        // attributes under "attr".
        for (const QString& label : dhgateFieldLabels)
            attributes.remove(label);
    }
    return json::toJson(Value(attributes));
}

void DhgateCollector::readTradetangDetails(const QString& page, Dict& item) const {
    writeProductDetails(readLabelledRows(page, QStringLiteral("name1"), false), tradetangWeightLabel, item);
    const QString lotPattern = pattern(QStringLiteral("lotnum"));
    // The lot match's first group is the lot size and its second the unit; the unit pattern is
    // read only when there is no lot.
    const MatchTable lot = lotPattern.isEmpty() ? MatchTable() : regexMatches(page, lotPattern, false);
    const QString lotnum = lot.value(0).value(0);
    QString unit;
    if (!lotnum.isEmpty()) {
        unit = lot.value(0).value(1);
    } else {
        const QString unitPattern = pattern(QStringLiteral("unit"));
        if (!unitPattern.isEmpty()) unit = regexGroup(page, unitPattern, 1);
    }
    item.set(QStringLiteral("lotnum"), lotnum);
    item.set(QStringLiteral("unit"), unit);
    setSaleMethod(item);
}

// Builds a table of option name to price tiers, the empty name standing for the product's default
// option.
QString DhgateCollector::readPrices(const QString& page) const {
    Dict table;
    const QString tiers = pattern(QStringLiteral("price"));
    if (tiers.isEmpty() || !regexTest(page, tiers)) return json::toJson(Value(table));
    const MatchTable rows = regexMatches(page, tiers, true);

    if (tradetang_) {
        List options;
        for (const QStringList& row : rows) {
            // Tradetang rows are min, max, price and days; a row with no minimum is skipped.
            if (trimBlanks(row.value(0)).isEmpty()) continue;
            options.append(tier(row.value(0), row.value(1), row.value(2), row.value(3)));
        }
        table.set(QString(), options);
        return json::toJson(Value(table));
    }

    // DHgate prices per option: without a first tier there is no price table.
    if (trimBlanks(rows.value(0).value(1)).isEmpty()) return json::toJson(Value(table));
    const QString options = pattern(QStringLiteral("option"));
    bool tiersTaken = false;
    // DHgate rows carry an option id in column 0, then min, max, price and days in columns 1, 3, 4
    // and 5; each option match gives its id and then its name.
    if (!options.isEmpty() && regexTest(page, options)) {
        for (const QStringList& option : regexMatches(page, options, true)) {
            List optionTiers;
            for (const QStringList& row : rows) {
                if (row.value(0) == option.value(0))
                    optionTiers.append(tier(row.value(1), row.value(3), row.value(4), row.value(5)));
            }
            tiersTaken = tiersTaken || !optionTiers.isEmpty();
            // A name met again starts its list afresh.
            table.set(htmlDecode(trimBlanks(option.value(1))), optionTiers);
        }
    }
    // Tiers that belong to no option of the page are the product's one
    // price: they stay under the default option instead of being lost.
    if (!tiersTaken) {
        List allTiers;
        for (const QStringList& row : rows)
            allTiers.append(tier(row.value(1), row.value(3), row.value(4), row.value(5)));
        table = Dict();
        table.set(QString(), allTiers);
    }
    return json::toJson(Value(table));
}

} // namespace velmora
