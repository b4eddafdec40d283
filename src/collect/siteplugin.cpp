/*
 * Builds the marketplace reader for a site key and keeps the failure bookkeeping the readers' page
 * templates rely on. Each check compares the watched network's failure counter with a value taken
 * before the request, so only failures noted since then count. servedPage fills the report of the
 * product page being read, and side requests append to its list; createSitePlugin connects every
 * plug-in it makes to the session's network.
 */
#include "collect/siteplugin.h"

#include "collect/alibabacollector.h"
#include "collect/alibabacomcollector.h"
#include "collect/collectmessages.h"
#include "collect/dhgatecollector.h"
#include "collect/ebaycollector.h"
#include "collect/pagewalls.h"
#include "collect/taobaocollector.h"
#include "common/network.h"
#include "startup/command.h"
#include "startup/session.h"

namespace velmora {

namespace {

std::unique_ptr<SitePlugin> makePlugin(const QString& siteKey, CommandContext& context, PictureFetcher storePicture) {
    // Several keys share one collector class, which takes the key to tell them apart; the
    // alibabacom and ebay collectors take no key.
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

} // namespace

qint64 SitePlugin::failuresNoted() const {
    // Without a network the count stays 0 and failureSince finds nothing.
    return network_ ? network_->failuresNoted() : 0;
}

QString SitePlugin::failureSince(qint64 before) const {
    // Needs both a risen counter and a non-empty list; when several failures came since `before`,
    // only the last one's reason is given.
    if (!network_ || network_->failuresNoted() <= before || network_->failures().isEmpty()) return QString();
    return network_->failures().constLast().reason;
}

QString SitePlugin::servedPage(const QString& page, qint64 before) const {
    // The request failure is recorded first; a wall replaces it, and the page text is dropped so
    // the collector reads nothing from it.
    report_.failure = failureSince(before);
    if (isWallPage(page)) {
        report_.walled = true;
        report_.failure = messages::wallOnServedPage;
        return QString();
    }
    return page;
}

void SitePlugin::noteSideFailure(const QString& what, qint64 before) const {
    const QString reason = failureSince(before);
    // Only a failed side request adds an entry, its name and reason joined by a full-width colon.
    if (!reason.isEmpty()) report_.sideFailures.append(what + QStringLiteral("：") + reason);
}

std::unique_ptr<SitePlugin> createSitePlugin(const QString& siteKey, CommandContext& context,
                                             PictureFetcher storePicture) {
    std::unique_ptr<SitePlugin> plugin = makePlugin(siteKey, context, std::move(storePicture));
    // Only plug-ins made here watch the network; any other gets no request failures reported.
    if (plugin) plugin->watchNetwork(&context.session.network);
    return plugin;
}

} // namespace velmora
