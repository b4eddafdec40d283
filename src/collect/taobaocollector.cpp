#include "collect/taobaocollector.h"

#include "collect/collectmessages.h"
#include "collect/pagedata.h"
#include "collect/sitepatterns.h"
#include "collect/translation.h"
#include "common/httptransfer.h"
#include "common/interaction.h"
#include "common/number.h"
#include "common/progress.h"
#include "common/regex.h"
#include "common/text.h"
#include "startup/command.h"
#include "startup/session.h"

#include <QHash>
#include <QSet>
#include <QUrl>

#include <algorithm>

namespace velmora {

namespace {

const QString pageCharset = QStringLiteral("GBK");
constexpr int fetchAttempts = 3;

QString fetchPage(Network& network, const QString& url, const QString& charset) {
    return transferFetch(network, url, fetchAttempts, charset, false);
}

// The price a price text asks at most: its only number, or the top of a range
// ("149.00 - 159.00" gives "159.00"), so that no variant is sold below its own
// price; empty when it has no number, so that no price table is built from words.
QString highestNumber(const QString& text) {
    QString highest;
    for (const QStringList& match : regexMatches(text, QStringLiteral("([0-9]+(?:\\.[0-9]+)?)"), true)) {
        const QString number = match.value(0);
        if (!number.isEmpty() && (highest.isEmpty() || number.toDouble() > highest.toDouble())) highest = number;
    }
    return highest;
}

// A one-option price table of the collectors' form.
QString onePriceTable(const QString& price) {
    return QStringLiteral("{'':[{'min':1,'max':500,'pri':PRICE,'days':3}]}").replace(QStringLiteral("PRICE"), price);
}

// A SKU: its property values ("1627207:28341;12304035:3222910") and price.
struct SkuEntry {
    QString path;
    double price;
};

// Option name (the names of the SKU's property values, but those every SKU
// shares) -> price above 0. Two SKUs of one name keep the higher price.
Dict namedSkuPrices(const QList<SkuEntry>& skus, const Dict& valueNames) {
    QHash<QString, int> uses;
    for (const SkuEntry& sku : skus)
        for (const QString& value : sku.path.split(u';', Qt::SkipEmptyParts))
            ++uses[value];
    Dict prices;
    for (const SkuEntry& sku : skus) {
        if (!(sku.price > 0)) continue;
        QStringList names;
        for (const QString& value : sku.path.split(u';', Qt::SkipEmptyParts)) {
            if (skus.size() > 1 && uses.value(value) == skus.size()) continue;
            const QString name = valueNames.text(value);
            if (!name.isEmpty()) names.append(name);
        }
        // Names become keys of the price table, which are written without escapes.
        const QString option = names.join(QStringLiteral(" / ")).remove(u'"').remove(u'\'');
        if (prices.value(option).toNumber() < sku.price) prices.set(option, sku.price);
    }
    return prices;
}

// The price table: each SKU at its own price when their prices differ, else
// the shown price (or the SKUs' one price); empty without any.
QString priceTableOf(const Dict& skus, const QString& shown) {
    QSet<double> distinct;
    for (qsizetype i = 0; i < skus.count(); ++i)
        distinct.insert(skus.valueAt(i).toNumber());
    if (distinct.size() > 1) {
        Dict table;
        for (qsizetype i = 0; i < skus.count(); ++i)
            table.set(skus.keyAt(i), List{Dict{{QStringLiteral("min"), 1},
                                               {QStringLiteral("max"), 500},
                                               {QStringLiteral("pri"), plainNumber(skus.valueAt(i).toNumber())},
                                               {QStringLiteral("days"), 3}}});
        return json::toJson(Value(table), json::TextMode::Raw);
    }
    if (!shown.isEmpty()) return onePriceTable(shown);
    return distinct.size() == 1 ? onePriceTable(QString::number(*distinct.cbegin(), 'f', 2)) : QString();
}

} // namespace

TaobaoCollector::TaobaoCollector(const QString& siteKey, CommandContext& context, PictureFetcher storePicture)
    : siteKey_(siteKey), context_(context), storePicture_(std::move(storePicture)),
      siteRecord_(context.session.siteDefs.value(siteKey).toDict()),
      fields_(collectFields(context.session.settingsDoc, siteKey)) {}

QString TaobaoCollector::pattern(const QString& key) const {
    return sitePattern(siteRecord_, siteKey_, key);
}

QString TaobaoCollector::fetch(const QString& address, const QString& charset) const {
    return readPage(address, [&] { return fetchPage(context_.session.network, address, charset); });
}

QList<Dict> TaobaoCollector::getUrls(const QString& urls) {
    const QString productPage = pattern(QStringLiteral("b"));
    return readUrlLines(context_, urls, pattern(QStringLiteral("a")),
                        [&](const QString& line, QList<Dict>& items) {
                            if (!productPage.isEmpty() && regexTest(line, productPage))
                                items.append(Dict{{QStringLiteral("url"), line}});
                            else if (!line.isEmpty())
                                readListPages(line, items);
                        },
                        lineReport());
}

void TaobaoCollector::readListPages(const QString& firstPage, QList<Dict>& items) {
    const QString productLink = pattern(QStringLiteral("d"));
    const QString nextLink = pattern(QStringLiteral("e"));
    // A next page that leads back to a page already read ends the paging.
    QSet<QString> visited;
    QString page = firstPage;
    while (!page.isEmpty()) {
        const QString address =
            regexReplace(setQueryParam(page, QStringLiteral("viewType"), QStringLiteral("list")),
                         QStringLiteral("#.*?$"), QString());
        if (visited.contains(address)) break;
        visited.insert(address);
        const QString html = fetch(address, pageCharset);
        if (!productLink.isEmpty()) {
            for (const QStringList& match : regexMatches(html, productLink, true)) {
                if (!match.value(0).isEmpty())
                    items.append(
                        Dict{{QStringLiteral("url"), absolute(htmlDecode(match.value(0)), address)}});
            }
        }
        const QString next = nextLink.isEmpty() ? QString() : htmlDecode(regexGroup(html, nextLink, 1));
        page = next.isEmpty() ? QString() : absolute(next, address);
    }
}

void TaobaoCollector::getProduct(Dict& item) {
    readProduct(item);
    translateItem(context_.session.network, context_.session.settings.value(Settings::translationHost), item);
}

void TaobaoCollector::readProduct(Dict& item) {
    const QString url = item.text(QStringLiteral("url"));
    const QString page = readProductPage(url, [&] { return fetchPage(context_.session.network, url, pageCharset); });
    // A page that could not be read, or a block or captcha page in its place,
    // gives no product rather than one made of that page's text.
    if (trimBlanks(page).isEmpty()) return;
    const QString blocked = pattern(QStringLiteral("block"));
    if (!blocked.isEmpty() && regexTest(page, blocked)) return;
    // A mobile item page is read again in its own charset, from its script data.
    const QString mobileData = pattern(QStringLiteral("mdata"));
    if (!mobileData.isEmpty() && regexTest(page, mobileData)) {
        readMobileProduct(item, fetch(url, QStringLiteral("UTF-8")), url);
        return;
    }

    for (const QString& key : fields_) {
        QString value;
        if (key == QLatin1StringView("name1")) {
            const QString p = pattern(key);
            if (p.isEmpty()) continue;
            value = trimBlanks(htmlDecode(regexGroup(page, p, 1)));
        } else if (key == QLatin1StringView("pic")) {
            value = readPictures(page, url);
        } else if (key == QLatin1StringView("des")) {
            value = readDescription(page, url);
        } else if (key == QLatin1StringView("attr")) {
            value = readAttributes(page);
        } else if (key == QLatin1StringView("cate")) {
            value = readCategory(page);
        } else if (key == QLatin1StringView("price")) {
            value = readPrice(page);
            item.set(QStringLiteral("currency"), QStringLiteral("CNY")); // Taobao and Tmall price in yuan
        } else if (key == QLatin1StringView("avail")) {
            value = QStringLiteral("30");
        } else {
            continue;
        }
        item.set(key, value);
    }
}

QString TaobaoCollector::absolute(const QString& address, const QString& pageUrl) const {
    // Pages name pictures and scripts relative to themselves ("//img…").
    return QUrl(pageUrl).resolved(QUrl(address)).toString();
}

QString TaobaoCollector::readPictures(const QString& page, const QString& pageUrl) const {
    const QString p = pattern(QStringLiteral("pic"));
    List names;
    if (p.isEmpty() || !storePicture_) return json::toJson(Value(names));
    for (const QStringList& match : regexMatches(page, p, true)) {
        const QString address = trimBlanks(match.value(0));
        if (address.isEmpty()) continue;
        const QString name = storePicture_(absolute(address, pageUrl) + pictureSuffix);
        if (!name.isEmpty()) names.append(name);
    }
    return json::toJson(Value(names));
}

QString TaobaoCollector::readDescription(const QString& page, const QString& pageUrl) const {
    const QString p = pattern(QStringLiteral("des"));
    if (p.isEmpty()) return QString();
    return descriptionAt(trimBlanks(regexGroup(page, p, 1)), pageUrl, QStringLiteral("gbk"));
}

// The description script's text (or a description page's markup) at the address.
QString TaobaoCollector::descriptionAt(const QString& address, const QString& pageUrl,
                                       const QString& charset) const {
    if (address.isEmpty()) return QString();
    QString script = readSide(messages::descriptionFailed,
                              [&] { return fetch(absolute(htmlDecode(address), pageUrl), charset); });
    script.remove(QStringLiteral("var desc='"));
    script.remove(QStringLiteral("';"));
    script.remove(u'\\');
    return script;
}

QString TaobaoCollector::readAttributes(const QString& page) const {
    Dict attributes;
    const QString pairs = pattern(QStringLiteral("attr22"));
    if (!pairs.isEmpty()) {
        for (const QStringList& match : regexMatches(page, pairs, true)) {
            const QString name = trimBlanks(htmlDecode(match.value(0)));
            if (!name.isEmpty()) attributes.set(name, trimBlanks(htmlDecode(match.value(1))));
        }
    }
    const QString blocks = pattern(QStringLiteral("attr1"));
    const QString values = pattern(QStringLiteral("attr11"));
    if (!blocks.isEmpty() && !values.isEmpty()) {
        for (const QStringList& match : regexMatches(page, blocks, true)) {
            const QString name = trimBlanks(htmlDecode(match.value(0)));
            if (name.isEmpty()) continue;
            QStringList found;
            for (const QStringList& valueMatch : regexMatches(match.value(1), values, true)) {
                const QString value = trimBlanks(htmlDecode(valueMatch.value(0)));
                if (!value.isEmpty()) found.append(value);
            }
            attributes.set(name, found.join(u','));
        }
    }
    return json::toJson(Value(attributes), json::TextMode::Raw);
}

QString TaobaoCollector::readCategory(const QString& page) const {
    const QString p = pattern(QStringLiteral("cate"));
    if (p.isEmpty()) return QString();
    QString text = regexGroup(page, p, 1);
    text.remove(u'/');
    text.remove(u' ');
    if (text.isEmpty()) return QString();
    QStringList names = text.split(u'-');
    std::reverse(names.begin(), names.end());
    return names.join(QString::fromUtf16(categorySeparatorWord));
}

// The mobile item page's script data: the item (title, pictures, description
// address), its attribute groups, its SKU properties and SKUs, and the SKUs'
// prices in a second object.
void TaobaoCollector::readMobileProduct(Dict& item, const QString& page, const QString& url) const {
    const PageData detail(page, pattern(QStringLiteral("mdata")));
    const PageData prices(page, pattern(QStringLiteral("mprice")));
    const QString title = trimBlanks(detail.find(u"item.title").toText());
    if (detail.isEmpty() || title.isEmpty()) return;
    Dict valueNames;
    Dict attributes;
    for (const Value& group : detail.find(u"props.groupProps").toList().items()) {
        const Dict& named = group.toDict();
        for (qsizetype g = 0; g < named.count(); ++g)
            for (const Value& pair : named.valueAt(g).toList().items())
                for (qsizetype i = 0; i < pair.toDict().count(); ++i)
                    attributes.set(trimBlanks(pair.toDict().keyAt(i)), trimBlanks(pair.toDict().valueAt(i).toText()));
    }
    for (const Value& property : detail.find(u"skuBase.props").toList().items()) {
        const Dict& prop = property.toDict();
        QStringList values;
        for (const Value& value : prop.value(QStringLiteral("values")).toList().items()) {
            const QString name = trimBlanks(value.toDict().text(QStringLiteral("name")));
            valueNames.set(prop.text(QStringLiteral("pid")) + u':' + value.toDict().text(QStringLiteral("vid")), name);
            if (!name.isEmpty()) values.append(name);
        }
        const QString name = trimBlanks(prop.text(QStringLiteral("name")));
        if (!name.isEmpty() && !values.isEmpty()) attributes.set(name, values.join(u','));
    }
    QList<SkuEntry> skus;
    const Dict& skuPrices = prices.find(u"skuCore.sku2info").toDict();
    for (const Value& sku : detail.find(u"skuBase.skus").toList().items()) {
        const Dict& entry = sku.toDict();
        const Dict& price = skuPrices.value(entry.text(QStringLiteral("skuId"))).toDict().value(QStringLiteral("price")).toDict();
        skus.append({entry.text(QStringLiteral("propPath")), readNumber(price.text(QStringLiteral("priceText")))});
    }
    // "0" holds the whole item's price, a range when its SKUs differ.
    const QString shown = skuPrices.value(QStringLiteral("0")).toDict().value(QStringLiteral("price")).toDict().text(
        QStringLiteral("priceText"));
    for (const QString& key : fields_) {
        QString value;
        if (key == QLatin1StringView("name1")) {
            value = title;
        } else if (key == QLatin1StringView("pic")) {
            List names;
            for (const Value& address : detail.find(u"item.images").toList().items()) {
                const QString name = storePicture_ ? storePicture_(absolute(trimBlanks(address.toText()), url)) : QString();
                if (!name.isEmpty()) names.append(name);
            }
            value = json::toJson(Value(names));
        } else if (key == QLatin1StringView("des")) {
            QString address = trimBlanks(detail.find(u"item.tmallDescUrl").toText());
            if (address.isEmpty()) address = trimBlanks(detail.find(u"item.taobaoDescUrl").toText());
            value = descriptionAt(address, url, QStringLiteral("UTF-8"));
        } else if (key == QLatin1StringView("attr")) {
            value = json::toJson(Value(attributes), json::TextMode::Raw);
        } else if (key == QLatin1StringView("cate")) {
            value = QString(); // the mobile data names no category path
        } else if (key == QLatin1StringView("price")) {
            value = priceTableOf(namedSkuPrices(skus, valueNames), highestNumber(shown));
            item.set(QStringLiteral("currency"), QStringLiteral("CNY"));
        } else if (key == QLatin1StringView("avail")) {
            value = QStringLiteral("30");
        } else {
            continue;
        }
        item.set(key, value);
    }
}

// Each SKU's own price where the page's SKU map gives them and they differ;
// else the shown price (a range at its top), else the first price of the
// page's data.
QString TaobaoCollector::readPrice(const QString& page) const {
    QString shown;
    const QString first = pattern(QStringLiteral("price"));
    if (!first.isEmpty()) shown = highestNumber(regexGroup(page, first, 1));
    const QString table = priceTableOf(readSkuPrices(page), shown);
    if (!table.isEmpty()) return table;
    const QString second = pattern(QStringLiteral("price2"));
    const QString price = second.isEmpty() ? QString() : highestNumber(regexGroup(page, second, 1));
    // Without a price no table: one without its price could not be read later.
    return price.isEmpty() ? QString() : onePriceTable(price);
}

// The SKU map's prices, its SKUs named by the page's property value names.
Dict TaobaoCollector::readSkuPrices(const QString& page) const {
    const QString mapPattern = pattern(QStringLiteral("skumap"));
    const QString valuePattern = pattern(QStringLiteral("skuvalue"));
    if (mapPattern.isEmpty() || valuePattern.isEmpty()) return {};
    const Dict map = json::parse(regexGroup(page, mapPattern, 1)).toDict();
    Dict valueNames;
    for (const QStringList& match : regexMatches(page, valuePattern, true))
        if (!match.value(0).isEmpty()) valueNames.set(match.value(0), trimBlanks(htmlDecode(match.value(1))));
    QList<SkuEntry> skus;
    for (qsizetype i = 0; i < map.count(); ++i)
        skus.append({map.keyAt(i), readNumber(map.valueAt(i).toDict().text(QStringLiteral("price")))});
    return namedSkuPrices(skus, valueNames);
}

} // namespace velmora
