#include "collect/collectrun.h"

#include "collect/sourcekey.h"

#include "backoffice/catematch.h"
#include "backoffice/picturestore.h"
#include "collect/collectmessages.h"
#include "collect/normalize.h"
#include "common/http.h"
#include "common/interaction.h"
#include "common/progress.h"
#include "common/text.h"
#include "startup/command.h"
#include "startup/session.h"
#include "storage/records.h"

#include <QDir>
#include <QSet>

#include <exception>

namespace velmora {

namespace {

// Runs one step of the run; a step that throws is skipped.
template <typename Step> void guarded(const char* what, Step&& step) {
    try {
        step();
    } catch (const std::exception& e) {
        qWarning("Collecting: %s failed (%s); skipped", what, e.what());
    } catch (...) {
        qWarning("Collecting: %s failed; skipped", what);
    }
}

} // namespace

void NormalizingFinisher::prepare(CommandContext& context, const QList<Dict>& items) {
    Session& session = context.session;
    Dict collected;
    for (const Dict& item : items) {
        const QString cate = item.text(QStringLiteral("cate"));
        if (!cate.isEmpty()) collected.set(cate, cate);
    }
    if (collected.isEmpty()) return;
    const LeafMatcher leaves(session.dataConn);
    matchCollectedCates(session.dataConn, &leaves, collected, cates_.namPerCate, cates_.vaPerCate,
                        &context.progress);
    cates_.cateMap = std::move(collected);
}

qint64 NormalizingFinisher::finish(CommandContext& context, const Dict& item) {
    Session& session = context.session;
    Dict record;
    normalizeCollected(session, item, record, cates_, QString(), session.keepRemotePictures);
    return saveProduct(session.prodConn, QString(), record, false);
}

std::unique_ptr<ProductFinisher> makeProductFinisher() {
    return std::make_unique<NormalizingFinisher>();
}

PictureFetcher storedPictureFetcher(Session& session) {
    return [&session, number = 0](const QString& address) mutable {
        PictureStore store = pictureStore(session, session.curAccount);
        store.progress = session.progress;
        return storePicture(store, address, false, ++number);
    };
}

namespace {

// Drops the items whose source item a product of the account already has;
// returns how many.
int dropCollected(Database& prod, QList<Dict>& items) {
    QSet<QString> known;
    RecordSet rows = prod.query(QStringLiteral("select url from prod"));
    for (; !rows.atEnd(); rows.next())
        known.insert(sourceItemKey(rows.text(QStringLiteral("url"))));
    known.remove(QString());
    const qsizetype before = items.size();
    items.removeIf([&known](const Dict& item) { return known.contains(sourceItemKey(item.text(QStringLiteral("url")))); });
    return int(before - items.size());
}

} // namespace

QString skippedDuplicatesText(int skipped) {
    return QStringLiteral("已跳过") + QString::number(skipped) + QStringLiteral("个账户中已有的产品。");
}

CollectResult collectProducts(CommandContext& context, const CollectRequest& request, CollectHooks& hooks) {
    CollectResult result;
    Session& session = context.session;
    const auto show = [&](const QString& text) {
        context.interaction.message(text);
        result.message = text;
    };

    session.keepRemotePictures = false;
    if (trimBlanks(request.urls).trimmed().isEmpty()) {
        show(messages::enterAddresses);
        return result;
    }

    std::unique_ptr<SitePlugin> plugin = createSitePlugin(request.siteKey, context, hooks.storePicture);
    if (request.siteKey == QLatin1StringView("aliexpress") &&
        context.interaction.question(messages::aliexpressPictureQuestion, Interaction::Buttons::YesNo) ==
            Interaction::Answer::No)
        session.keepRemotePictures = true;
    if (hooks.showWindow) hooks.showWindow(false);

    QList<Dict> items;
    if (plugin) guarded("reading the addresses", [&] { items = plugin->getUrls(request.urls); });
    if (context.progress.isRunning()) context.progress.hideProgress();
    result.found = int(items.size());
    if (items.isEmpty()) {
        show(messages::noProductFound);
        if (hooks.showWindow) hooks.showWindow(true);
        return result;
    }
    if (!request.collectAgain) result.skipped = dropCollected(session.prodConn, items);
    if (items.isEmpty()) {
        show(messages::collectDone + QLatin1Char('\n') + skippedDuplicatesText(result.skipped));
        result.done = true;
        return result;
    }

    context.progress.showProgress(messages::collectingProducts, int(items.size()), 0);
    for (Dict& item : items) {
        guarded("reading a product page", [&] { plugin->getProduct(item); });
        context.progress.stepProgress(keepAlivePause);
    }
    context.progress.hideProgress();
    plugin.reset();

    if (hooks.finisher) guarded("mapping the categories", [&] { hooks.finisher->prepare(context, items); });
    if (context.progress.isRunning()) context.progress.hideProgress();

    context.progress.showProgress(messages::downloadingPictures, int(items.size()), 0);
    for (const Dict& item : items) {
        qint64 id = 0;
        if (hooks.finisher) guarded("saving a product", [&] { id = hooks.finisher->finish(context, item); });
        if (id > 0) {
            ++result.saved;
            if (hooks.productSaved) hooks.productSaved(id, item);
        }
        context.progress.stepProgress(keepAlivePause);
    }
    context.progress.hideProgress();

    show(result.skipped > 0 ? QString(messages::collectDone + QLatin1Char('\n') + skippedDuplicatesText(result.skipped))
                            : messages::collectDone);
    result.done = true;
    guarded("reloading the grid", [&] {
        context.grid.clearFilter();
        context.grid.refreshBasedic();
        context.grid.loadData();
    });
    return result;
}

} // namespace velmora
