#include "collect/ebaycollector.h"

#include "collect/collectmessages.h"
#include "collect/sitepatterns.h"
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
                        });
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
    const QString page = fetch(item.text(QStringLiteral("url")));
    // A page that could not be read gives no product rather than an empty one.
    if (trimBlanks(page).isEmpty()) return;

    for (const QString& key : fields_) {
        QString value;
        if (key == QLatin1StringView("name1") || key == QLatin1StringView("des")) {
            const QString p = pattern(key);
            if (p.isEmpty()) continue;
            value = trimBlanks(regexGroup(page, p, 1));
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
}

QString EbayCollector::readPictures(const QString& page) const {
    List names;
    const QString p = pattern(QStringLiteral("pic"));
    if (p.isEmpty() || !storePicture_) return json::toJson(Value(names));
    const List pictures = json::parse(regexGroup(page, p, 1)).toList();
    for (const Value& picture : pictures.items()) {
        const QString address = pictureAddress(picture.toDict());
        if (address.isEmpty() || address.contains(placeholderMarker, Qt::CaseSensitive)) continue;
        const QString name = storePicture_(address);
        if (!name.isEmpty()) names.append(name);
    }
    return json::toJson(Value(names));
}

QString EbayCollector::readAttributes(const QString& page) const {
    Dict attributes;
    const QString p = pattern(QStringLiteral("attr"));
    if (p.isEmpty()) return json::toJson(Value(attributes));
    for (const QStringList& match : regexMatches(page, p, true)) {
        if (trimBlanks(match.value(0)).isEmpty()) continue;
        QString name = trimBlanks(htmlDecode(match.value(0)));
        name.remove(u'\'');
        // Comments are markup too: item specifics carry commented-out cell ends.
        const QString value = regexReplace(match.value(1), QStringLiteral("<!--.*?-->"), QString());
        attributes.set(name, trimBlanks(stripTags(htmlDecode(value))));
    }
    return json::toJson(Value(attributes));
}

QString EbayCollector::readPrice(const QString& page) const {
    const QString p = pattern(QStringLiteral("price"));
    const QString price = p.isEmpty() ? QString() : trimBlanks(regexGroup(page, p, 1));
    // Without a price no table: one without its price could not be read later.
    if (price.isEmpty()) return QString();
    return QStringLiteral("{'':[{'min':1,'max':500,'pri':PRICE,'days':3}]}")
        .replace(QStringLiteral("PRICE"), price);
}

} // namespace velmora
