#include "collect/siteplugin.h"

#include "collect/alibabacollector.h"
#include "collect/alibabacomcollector.h"
#include "collect/dhgatecollector.h"
#include "collect/ebaycollector.h"
#include "collect/taobaocollector.h"

namespace velmora {

std::unique_ptr<SitePlugin> createSitePlugin(const QString& siteKey, CommandContext& context,
                                             PictureFetcher storePicture) {
    if (siteKey == QLatin1StringView("taobao") || siteKey == QLatin1StringView("tmall"))
        return std::make_unique<TaobaoCollector>(siteKey, context, std::move(storePicture));
    if (siteKey == QLatin1StringView("alibaba") || siteKey == QLatin1StringView("aliexpress"))
        return std::make_unique<AlibabaCollector>(siteKey, context, std::move(storePicture));
    if (siteKey == QLatin1StringView("alibabacom"))
        return std::make_unique<AlibabaComCollector>(context, std::move(storePicture));
    if (siteKey == QLatin1StringView("ebay"))
        return std::make_unique<EbayCollector>(context, std::move(storePicture));
    if (siteKey == QLatin1StringView("dhgate") || siteKey == QLatin1StringView("tradetang"))
        return std::make_unique<DhgateCollector>(siteKey, context, std::move(storePicture));
    return nullptr;
}

} // namespace velmora
