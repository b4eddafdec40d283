/*
 * Turns a product address into one key for the same marketplace item whatever form its address
 * takes: a site tag and the item number where a known address pattern matches, else the address
 * normalised.
 */
#include "collect/sourcekey.h"

#include "common/regex.h"
#include "common/text.h"

namespace velmora {

using namespace Qt::StringLiterals;

QString sourceItemKey(const QString& address) {
    const QString url = trimBlanks(address);
    if (url.isEmpty()) return QString();
    // The site's own item number, by the path each site gives its item pages.
    static const std::pair<QLatin1StringView, QLatin1StringView> forms[] = {
        {"taobao"_L1, R"((?:item\.htm|detail\.html?|/detail/)[^#]*?[?&]id=(\d+))"_L1},
        {"aliexpress"_L1, R"(/item/(?:[^/?#]*/)?(\d+)\.html)"_L1},
        {"1688"_L1, R"(/offer/(\d+)\.html)"_L1},
        {"alibaba"_L1, R"(/product-detail/[^?#]*?_(\d+)\.html)"_L1},
        {"dhgate"_L1, R"(/product/[^?#]*?/(\d+)\.html)"_L1},
        {"ebay"_L1, R"(/itm/(?:[^/?#]*/)?(\d+))"_L1},
    };
    for (const auto& [site, pattern] : forms) {
        const QString id = regexGroup(url, QString(pattern), 1);
        if (!id.isEmpty()) return QString(site) + u':' + id;
    }
    QString key = url.toLower();
    key = regexReplace(key, u"^[a-z][a-z0-9+.-]*://"_s, QString());
    if (key.startsWith(u"www."_s)) key.remove(0, 4);
    const qsizetype fragment = key.indexOf(u'#');
    if (fragment >= 0) key.truncate(fragment);
    while (key.endsWith(u'/'))
        key.chop(1);
    return key;
}

} // namespace velmora
