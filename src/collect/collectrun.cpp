#include "collect/collectrun.h"

#include "backoffice/category.h"
#include "collect/sourcekey.h"
#include "backoffice/catematch.h"
#include "backoffice/picturestore.h"
#include "backoffice/pricetable.h"
#include "collect/browserread.h"
#include "collect/collectmessages.h"
#include "collect/normalize.h"
#include "common/http.h"
#include "common/interaction.h"
#include "common/network.h"
#include "common/progress.h"
#include "common/text.h"
#include "pricing/reprice.h"
#include "startup/command.h"
#include "startup/session.h"
#include "storage/records.h"

#include <QDir>
#include <QUrl>

#include <algorithm>
#include <QSet>

#include <exception>
#include <optional>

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

// The reason of the first failure noted since `before` (a count of the
// network's failures); empty when none was.
QString failureSince(const Network& network, qint64 before) {
    const qint64 noted = network.failuresNoted() - before;
    if (noted <= 0) return {};
    const QList<RequestFailure>& kept = network.failures();
    return kept.at(std::max<qsizetype>(0, kept.size() - qsizetype(noted))).reason;
}

// Why a given address found no product page: the failure of a request to
// its host, else the last failure of the run, else that nothing was found.
QString addressReason(const Network& network, const QString& address) {
    const QString host = QUrl(address.trimmed()).host();
    const QList<RequestFailure>& kept = network.failures();
    for (const RequestFailure& failure : kept) {
        if (!host.isEmpty() && QUrl(failure.address).host() == host) return failure.reason;
    }
    return kept.isEmpty() ? messages::nothingFoundReason : kept.constLast().reason;
}

// The title the category fallback matches: the item's, as collected and
// translated.
QString itemTitle(const Dict& item) {
    return trimBlanks(item.text(QStringLiteral("name1")));
}

// True when the table has tiers for every option and each has a price above 0.
bool hasPrice(const QString& priceText) {
    const Dict table = json::parseDict(priceText.isEmpty() ? QStringLiteral("{}") : priceText);
    if (!isPriceFilled(table)) return false;
    for (qsizetype i = 0; i < table.count(); ++i) {
        for (const Value& tier : table.valueAt(i).toList().items()) {
            if (!(tier.toDict().value(QStringLiteral("pri")).toNumber() > 0)) return false;
        }
    }
    return true;
}

} // namespace

void NormalizingFinisher::prepare(CommandContext& context, const QList<Dict>& items) {
    Session& session = context.session;
    pricing_ = loadPricingRules(session.prodConn);
    Dict collected;
    for (const Dict& item : items) {
        const QString cate = item.text(QStringLiteral("cate"));
        if (!cate.isEmpty()) collected.set(cate, cate);
    }
    std::optional<LeafMatcher> leaves;
    if (!collected.isEmpty()) {
        leaves.emplace(session.dataConn);
        matchCollectedCates(session.dataConn, &*leaves, collected, cates_.namPerCate, cates_.vaPerCate,
                            &context.progress);
    }
    cates_.cateMap = std::move(collected);

    // Items whose page category finds no leaf: their titles are matched
    // against the same leaves. A title that is also a page's category text
    // maps to the same leaf either way.
    QStringList titleLeaves;
    for (const Dict& item : items) {
        const QString title = itemTitle(item);
        if (title.isEmpty() || cates_.cateMap.contains(title)) continue;
        if (!cates_.cateMap.text(item.text(QStringLiteral("cate"))).isEmpty()) continue;
        if (!leaves) leaves.emplace(session.dataConn);
        if (leaves->leafCount() == 0) break;
        const QString leaf = leaves->leafFor(title);
        cates_.cateMap.set(title, leaf);
        if (!leaf.isEmpty() && !cates_.namPerCate.contains(leaf) && !titleLeaves.contains(leaf))
            titleLeaves.append(leaf);
    }
    loadCateAttrDicts(session.dataConn, titleLeaves, cates_.namPerCate, cates_.vaPerCate);
}

FinishedProduct NormalizingFinisher::finish(CommandContext& context, const Dict& item) {
    Session& session = context.session;
    FinishedProduct finished;
    Dict record;
    const QString title = itemTitle(item);
    if (cates_.cateMap.text(item.text(QStringLiteral("cate"))).isEmpty() && !title.isEmpty() &&
        !cates_.cateMap.text(title).isEmpty()) {
        Dict byTitle = item;
        byTitle.set(QStringLiteral("cate"), title);
        normalizeCollected(session, byTitle, record, cates_, QString(), session.keepRemotePictures);
        finished.categoryFromTitle = !record.text(QStringLiteral("cate")).isEmpty();
        if (finished.categoryFromTitle) record.set(QStringLiteral("err"), messages::categoryFromTitle);
    } else {
        normalizeCollected(session, item, record, cates_, QString(), session.keepRemotePictures);
    }
    const std::optional<SourcePrice> source =
        priceCollectedRecord(record, itemCurrency(item), pricing_, session.fieldDefs);
    finished.hasPrice = hasPrice(record.text(QStringLiteral("price")));
    finished.hasCategory = !trimBlanks(record.text(QStringLiteral("cate"))).isEmpty();
    finished.hasDescription = !trimBlanks(record.text(QStringLiteral("des"))).isEmpty();
    // The record and its source price go to the disk in one commit.
    Database& prod = session.prodConn;
    const bool together = prod.exec(QStringLiteral("savepoint finishing"));
    finished.id = saveProduct(prod, QString(), record, false);
    if (finished.id > 0 && source && !keepSourcePrice(prod, finished.id, *source))
        qWarning("Collecting: the source price of product %lld was not kept", finished.id);
    if (together && !prod.exec(QStringLiteral("release finishing"))) {
        // Not on the disk: the product is not counted as saved.
        prod.exec(QStringLiteral("rollback to finishing"));
        prod.exec(QStringLiteral("release finishing"));
        finished.id = 0;
    }
    return finished;
}

QString itemCurrency(const Dict& item) {
    const QString currency = trimBlanks(item.text(QStringLiteral("currency"))).toUpper();
    return currency.isEmpty() ? QStringLiteral("USD") : currency;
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

QString collectSummary(const CollectResult& result) {
    // One count a line: the message box keeps them apart.
    QString text = QStringLiteral("共保存 %1 个产品，其中\n缺少价格：%2 个\n缺少类目：%3 个\n缺少描述：%4 个")
                       .arg(result.saved)
                       .arg(result.withoutPrice)
                       .arg(result.withoutCategory)
                       .arg(result.withoutDescription);
    if (result.categoryFromTitle > 0)
        text += QStringLiteral("\n按标题匹配类目：%1 个，请在\u201c失败原因\u201d列核对")
                    .arg(result.categoryFromTitle);
    if (result.walled > 0) text += u'\n' + messages::walledAddresses.arg(result.walled);
    return text;
}

bool siteCollectsInBrowser(const Dict& siteRecord) {
    return siteRecord.text(QStringLiteral("collectMode")) == QLatin1StringView("browser");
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

QString failedAddressesText(const QList<CollectFailure>& failures) {
    constexpr qsizetype listed = 10;
    QString text = QStringLiteral("以下") + QString::number(failures.size()) + QStringLiteral("个地址没有采集到产品：");
    for (qsizetype i = 0; i < failures.size() && i < listed; ++i)
        text += u'\n' + failures.at(i).address + QStringLiteral("\n    ") + failures.at(i).reason;
    if (failures.size() > listed)
        text += QStringLiteral("\n……另有") + QString::number(failures.size() - listed) + QStringLiteral("个地址");
    return text;
}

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
    session.network.clearFailures();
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
    if (session.commands.stopRequested()) {
        result.stopped = true;
        show(messages::collectStoppedBeforeProducts);
        if (hooks.showWindow) hooks.showWindow(true);
        return result;
    }
    if (items.isEmpty()) {
        for (const QString& line : request.urls.split(QStringLiteral("\r\n"))) {
            if (!trimBlanks(line).trimmed().isEmpty())
                result.failures.append({trimBlanks(line).trimmed(), addressReason(session.network, line)});
        }
        show(messages::noProductFound);
        if (hooks.showWindow) hooks.showWindow(true);
        return result;
    }
    if (!request.collectAgain) result.skipped = dropCollected(session.prodConn, items);
    if (items.isEmpty()) {
        show(messages::collectDone + u'\n' + skippedDuplicatesText(result.skipped) + u'\n' + collectSummary(result));
        result.done = true;
        return result;
    }

    const Dict siteRecord = session.siteDefs.value(request.siteKey).toDict();
    const bool inBrowser = request.mode == CollectMode::Browser ||
                           (request.mode == CollectMode::SiteDefault && siteCollectsInBrowser(siteRecord));
    std::optional<BrowserReader> reader;
    if (inBrowser) {
        reader.emplace(hooks.browser, siteRecord, BrowserReader::Options{request.dataWaitMs, hooks.showWalls});
        plugin->setProductPageReader([&reader](const QString& address) { return reader->read(address); });
    }

    context.progress.showProgress(messages::collectingProducts, int(items.size()), 0);
    // Why each page gave nothing, should its product not be saved.
    QStringList pageFailures;
    for (Dict& item : items) {
        const qint64 before = session.network.failuresNoted();
        guarded("reading a product page", [&] { plugin->getProduct(item); });
        const QString inBrowserFailure = reader ? reader->failure() : QString();
        pageFailures.append(inBrowserFailure.isEmpty() ? failureSince(session.network, before) : inBrowserFailure);
        context.progress.stepProgress(keepAlivePause);
        if (session.commands.stopRequested()) break;
    }
    context.progress.hideProgress();
    // Stopped while reading: the pages read are saved, the others left.
    const bool stoppedReading = session.commands.stopRequested();
    if (stoppedReading) {
        result.stopped = true;
        result.notCollected = int(items.size() - pageFailures.size());
        items.resize(pageFailures.size());
    }
    plugin.reset();
    if (reader) result.walled = reader->walled();

    if (hooks.finisher) guarded("mapping the categories", [&] { hooks.finisher->prepare(context, items); });
    if (context.progress.isRunning()) context.progress.hideProgress();

    context.progress.showProgress(messages::downloadingPictures, int(items.size()), 0);
    for (qsizetype i = 0; i < items.size(); ++i) {
        const Dict& item = items.at(i);
        FinishedProduct finished;
        if (hooks.finisher)
            guarded("saving a product", [&] { finished = hooks.finisher->finish(context, item); });
        if (finished.id > 0) {
            ++result.saved;
            result.withoutPrice += finished.hasPrice ? 0 : 1;
            result.withoutCategory += finished.hasCategory ? 0 : 1;
            result.withoutDescription += finished.hasDescription ? 0 : 1;
            result.categoryFromTitle += finished.categoryFromTitle ? 1 : 0;
            if (hooks.productSaved) hooks.productSaved(finished.id, item);
        } else {
            const QString reason = pageFailures.value(i);
            result.failures.append(
                {item.text(QStringLiteral("url")), reason.isEmpty() ? messages::noProductOnPage : reason});
        }
        context.progress.stepProgress(keepAlivePause);
        if (!stoppedReading && session.commands.stopRequested() && i + 1 < items.size()) {
            result.stopped = true;
            result.notCollected = int(items.size() - i - 1);
            break;
        }
    }
    context.progress.hideProgress();

    QString end = (result.stopped ? messages::collectStopped.arg(result.notCollected) : messages::collectDone) + u'\n';
    if (result.skipped > 0) end += skippedDuplicatesText(result.skipped) + u'\n';
    // A stopped run keeps its window and addresses for the rest.
    if (result.stopped && hooks.showWindow) hooks.showWindow(true);
    show(end + collectSummary(result));
    result.done = !result.stopped;
    guarded("reloading the grid", [&] {
        context.grid.clearFilter();
        context.grid.refreshBasedic();
        context.grid.loadData();
    });
    return result;
}

} // namespace velmora
