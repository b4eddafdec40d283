#include "collect/taobaocollector.h"

#include "collect/collectmessages.h"
#include "collect/sitepatterns.h"
#include "collect/translation.h"
#include "common/httptransfer.h"
#include "common/interaction.h"
#include "common/progress.h"
#include "common/regex.h"
#include "common/text.h"
#include "startup/command.h"
#include "startup/session.h"

#include <QUrl>

#include <algorithm>

namespace velmora {

namespace {

const QString pageCharset = QStringLiteral("GBK");
constexpr int fetchAttempts = 3;

QString fetchPage(Network& network, const QString& url, const QString& charset) {
    return transferFetch(network, url, fetchAttempts, charset, false);
}

// The leading decimal number of a price text ("149.00 - 159.00" gives
// "149.00"); empty when it has none, so that no price table is built from
// words.
QString leadingNumber(const QString& text) {
    return regexGroup(text, QStringLiteral("^[^0-9]*?([0-9]+(?:\\.[0-9]+)?)"), 1);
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
    const QString address = trimBlanks(regexGroup(page, p, 1));
    if (address.isEmpty()) return QString();
    QString script = readSide(messages::descriptionFailed,
                              [&] { return fetch(absolute(htmlDecode(address), pageUrl), QStringLiteral("gbk")); });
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

QString TaobaoCollector::readPrice(const QString& page) const {
    QString price;
    const QString first = pattern(QStringLiteral("price"));
    if (!first.isEmpty()) price = leadingNumber(regexGroup(page, first, 1));
    const QString second = pattern(QStringLiteral("price2"));
    if (price.isEmpty() && !second.isEmpty()) price = leadingNumber(regexGroup(page, second, 1));
    // Without a price no table: one without its price could not be read later.
    if (price.isEmpty()) return QString();
    return QStringLiteral("{'':[{'min':1,'max':500,'pri':PRICE,'days':3}]}")
        .replace(QStringLiteral("PRICE"), price);
}

} // namespace velmora
