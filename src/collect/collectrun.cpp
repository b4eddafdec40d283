/*
 * Runs a whole collection. The site plug-in turns the address box into items, items whose source
 * the account or an earlier item already holds are skipped, and each remaining product page is
 * read, plainly or through a BrowserReader. The NormalizingFinisher then maps categories for all
 * read items at once before normalizing, pricing and saving each one. Every address ends in one or
 * more AddressOutcome entries whose counts feed the summary. Stopping is checked after the address
 * reading, after each page and after each save, and pages read before a stop are still saved.
 */
#include "collect/collectrun.h"

#include "backoffice/category.h"
#include "collect/sourcekey.h"
#include "backoffice/catematch.h"
#include "backoffice/picturestore.h"
#include "startup/pricetable.h"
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
    // Any exception is logged and swallowed, so one bad page or step does not end the run; what
    // the step did before throwing stays done.
    try {
        step();
    } catch (const std::exception& e) {
        qWarning("Collecting: %s failed (%s); skipped", what, e.what());
    } catch (...) {
        qWarning("Collecting: %s failed; skipped", what);
    }
}

// The product file's picture list holds this many characters.
constexpr qsizetype pictureListLength = 255;
// And its "err" column.
constexpr qsizetype errLength = 255;

// Cuts the record's picture list to the first pictures the list holds; how
// many it kept, or 0 when it held them all.
int keepPicturesWithin(Dict& record) {
    // Pictures are added one at a time while the JSON text stays within 255 characters; a list
    // already within that length is left as it is and gives 0, as does a list of which not even
    // the first name fits.
    const QString text = record.text(QStringLiteral("pic"));
    if (text.size() <= pictureListLength) return 0;
    const Value names = json::parse(text);
    List kept;
    for (const Value& name : names.toList().items()) {
        List longer = kept;
        longer.append(name);
        if (json::toJson(Value(longer)).size() > pictureListLength) break;
        kept = std::move(longer);
    }
    record.set(QStringLiteral("pic"), json::toJson(Value(kept)));
    return int(kept.count());
}

// Why a product could not be written to the product file.
QString saveFailure(const Database& prod) {
    // The engine's last error text is searched for "full" and "readonly"; any other error gets the
    // general write message.
    const QString engine = prod.lastError();
    if (engine.contains(QLatin1StringView("full"), Qt::CaseInsensitive)) return messages::cannotSave.arg(messages::diskFull);
    if (engine.contains(QLatin1StringView("readonly"), Qt::CaseInsensitive))
        return messages::cannotSave.arg(QStringLiteral("产品文件只读，不能写入"));
    return messages::cannotSave.arg(QStringLiteral("产品文件写入失败"));
}

// The title the category fallback matches: the item's, as collected and
// translated.
QString itemTitle(const Dict& item) {
    return trimBlanks(item.text(QStringLiteral("name1")));
}

// True when the table has tiers for every option and each has a price above 0.
bool hasPrice(const QString& priceText) {
    // An empty price parses as {}; isPriceFilled judges the table as a whole, and then every tier
    // of every option must have a pri above 0.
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
    // Pricing rules are loaded once for the whole run from the product file.
    pricing_ = loadPricingRules(session.prodConn);
    // collected holds each distinct page category once; after matching it serves as the map from
    // category text to leaf, an empty value meaning no leaf was found.
    Dict collected;
    for (const Dict& item : items) {
        const QString cate = item.text(QStringLiteral("cate"));
        if (!cate.isEmpty()) collected.set(cate, cate);
    }
    // The leaf matcher is built only when needed: for page categories, or at the first title that
    // needs one.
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
        // A title already in the map is skipped, whether it got there as a page category or as an
        // earlier title.
        if (title.isEmpty() || cates_.cateMap.contains(title)) continue;
        // Only items whose page category found no leaf fall back to their title.
        if (!cates_.cateMap.text(item.text(QStringLiteral("cate"))).isEmpty()) continue;
        if (!leaves) leaves.emplace(session.dataConn);
        // With no leaves at all no title can match, so the loop stops.
        if (leaves->leafCount() == 0) break;
        const QString leaf = leaves->leafForTitle(title);
        // A title without a leaf is still set, empty, so it is not matched again.
        cates_.cateMap.set(title, leaf);
        if (!leaf.isEmpty() && !cates_.namPerCate.contains(leaf) && !titleLeaves.contains(leaf))
            titleLeaves.append(leaf);
    }
    // Attribute dictionaries are loaded only for leaves first met through a title; leaves from
    // page categories have theirs already.
    loadCateAttrDicts(session.dataConn, titleLeaves, cates_.namPerCate, cates_.vaPerCate);
}

FinishedProduct NormalizingFinisher::finish(CommandContext& context, const Dict& item) {
    Session& session = context.session;
    FinishedProduct finished;
    Dict record;
    const QString title = itemTitle(item);
    // Title fallback: the item is normalized as if its title were its category text, so
    // normalizeCollected finds the title's leaf in cateMap.
    if (cates_.cateMap.text(item.text(QStringLiteral("cate"))).isEmpty() && !title.isEmpty() &&
        !cates_.cateMap.text(title).isEmpty()) {
        Dict byTitle = item;
        byTitle.set(QStringLiteral("cate"), title);
        normalizeCollected(session, byTitle, record, cates_, session.keepRemotePictures);
        // Marked as coming from the title only when normalizing actually gave a category.
        finished.categoryFromTitle = !record.text(QStringLiteral("cate")).isEmpty();
        if (finished.categoryFromTitle) record.set(QStringLiteral("err"), messages::categoryFromTitle);
    } else {
        normalizeCollected(session, item, record, cates_, session.keepRemotePictures);
    }
    Dict names;
    Dict values;
    // The source price is worked out from the normalized record in the item's currency; it is
    // written only once the record has an id.
    const std::optional<SourcePrice> source =
        priceCollectedRecord(record, itemCurrency(item), pricing_, session.fieldDefs,
                             getCateInfo(session.dataConn, record.text(QStringLiteral("cate")), names, values));
    // Pictures are trimmed after pricing, just before the record is written.
    finished.picturesKept = keepPicturesWithin(record);
    // The finisher's note comes first, then the plug-in's; the joined text is cut to the err
    // column's 255 characters.
    QStringList notes{record.text(QStringLiteral("err")), item.text(QStringLiteral("err"))};
    notes.removeAll(QString());
    if (!notes.isEmpty()) record.set(QStringLiteral("err"), notes.join(QStringLiteral("；")).left(errLength));
    finished.hasPrice = hasPrice(record.text(QStringLiteral("price")));
    finished.hasCategory = !trimBlanks(record.text(QStringLiteral("cate"))).isEmpty();
    finished.hasDescription = !trimBlanks(record.text(QStringLiteral("des"))).isEmpty();
    // The record and its source price go to the disk in one commit.
    Database& prod = session.prodConn;
    // If the savepoint cannot be opened, both writes still run, only not as one unit.
    const bool together = prod.exec(QStringLiteral("savepoint finishing"));
    finished.id = saveProduct(prod, QString(), record, false);
    // A product without a title is no product; one with a title that is not
    // written is a failed write, told by the engine's error before anything
    // else runs. A product without its source price is not saved either:
    // pricing starts from it.
    const bool named = !trimBlanks(record.text(QStringLiteral("name1"))).isEmpty();
    // An id of 0 or less with a title is a failed write; without a title no failure is set here
    // and the caller falls back to the page's reason.
    if (finished.id <= 0 && named) finished.failure = saveFailure(prod);
    QString priceFailure;
    // The price counts as kept when there is nothing to keep: no record id or no source price.
    const bool priceKept = finished.id <= 0 || !source || keepSourcePrice(prod, finished.id, *source, &priceFailure);
    // A failed price write or a failed release rolls back both writes, and the release after the
    // rollback closes the savepoint.
    if (!priceKept || (together && !prod.exec(QStringLiteral("release finishing")))) {
        // Not on the disk: the product is not counted as saved.
        if (finished.id > 0) finished.failure = priceKept ? saveFailure(prod) : priceFailure;
        if (together) {
            prod.exec(QStringLiteral("rollback to finishing"));
            prod.exec(QStringLiteral("release finishing"));
        }
        finished.id = 0;
    }
    return finished;
}

// An empty currency becomes USD; any other is upper-cased, so " usd " gives "USD".
QString itemCurrency(const Dict& item) {
    const QString currency = trimBlanks(item.text(QStringLiteral("currency"))).toUpper();
    return currency.isEmpty() ? QStringLiteral("USD") : currency;
}

std::unique_ptr<ProductFinisher> makeProductFinisher() {
    return std::make_unique<NormalizingFinisher>();
}

// Each call opens the account's picture store anew; the counter lives in the lambda and numbers
// pictures 1, 2, 3 across every call, and the session must outlive the fetcher.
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
    if (result.picturesTrimmed > 0)
        text += QStringLiteral("\n图片超过%1张，只保留前%1张：%2 个产品").arg(result.picturesKept).arg(result.picturesTrimmed);
    if (result.walled > 0) text += u'\n' + messages::walledAddresses.arg(result.walled);
    // Walled addresses are also in failures, so they are taken out of the failed count here.
    const qsizetype failed = result.failures.size() - result.walled;
    if (failed > 0) text += QStringLiteral("\n没有采集到产品：%1 个地址").arg(failed);
    return text;
}

bool siteCollectsInBrowser(const Dict& siteRecord) {
    return siteRecord.text(QStringLiteral("collectMode")) == QLatin1StringView("browser");
}

namespace {

// Per item: whether its source item is held already, by the account
// (unless collected again on purpose) or by an item earlier in the run.
QList<bool> heldItems(Database& prod, const QList<Dict>& items, bool collectAgain) {
    // Unless collecting again, the keys of every url in the prod table seed the set; the empty key
    // is removed so an item without a key is never held.
    QSet<QString> known;
    if (!collectAgain) {
        RecordSet rows = prod.query(QStringLiteral("select url from prod"));
        for (; !rows.atEnd(); rows.next())
            known.insert(sourceItemKey(rows.text(QStringLiteral("url"))));
        known.remove(QString());
    }
    QList<bool> held;
    for (const Dict& item : items) {
        const QString key = sourceItemKey(item.text(QStringLiteral("url")));
        // Each key is added after it is tested, so a second item of the same source is held even
        // when collectAgain is set.
        held.append(!key.isEmpty() && known.contains(key));
        if (!key.isEmpty()) known.insert(key);
    }
    return held;
}

// The line of the box each item came from (0 where the plug-in did not say).
QList<int> itemLines(const QList<AddressLine>& lines, qsizetype items) {
    // Items in a line's range, firstItem up to firstItem + pages - 1, get its number; indexes past
    // the item count are ignored.
    QList<int> numbers(items, 0);
    for (const AddressLine& line : lines)
        for (qsizetype i = line.firstItem; i < line.firstItem + line.pages && i < items; ++i)
            numbers[i] = line.number;
    return numbers;
}

} // namespace

QString failedAddressesText(const QList<CollectFailure>& failures) {
    QString text = QStringLiteral("以下") + QString::number(failures.size()) + QStringLiteral("个地址没有采集到产品：");
    for (const CollectFailure& failure : failures)
        text += u'\n' + failure.address + QStringLiteral("\n    ") + failure.reason;
    return text;
}

QString skippedDuplicatesText(int skipped) {
    return QStringLiteral("已跳过") + QString::number(skipped) + QStringLiteral("个账户中已有的产品。");
}

CollectResult collectProducts(CommandContext& context, const CollectRequest& request, CollectHooks& hooks) {
    CollectResult result;
    Session& session = context.session;
    // Shows the text and keeps it as the run's last message.
    const auto show = [&](const QString& text) {
        context.interaction.message(text);
        result.message = text;
    };
    // Records an outcome of any kind; Failed and Walled also go to failures, and Walled is
    // counted.
    const auto outcome = [&](AddressOutcome::Kind kind, const QString& address, int line, const QString& reason) {
        result.outcomes.append(AddressOutcome{address, line, kind, reason, 0});
        if (kind == AddressOutcome::Kind::Failed || kind == AddressOutcome::Kind::Walled)
            result.failures.append({address, reason});
        if (kind == AddressOutcome::Kind::Walled) ++result.walled;
    };

    // Reset for each run; only the AliExpress question below sets it.
    session.keepRemotePictures = false;
    session.network.clearFailures();
    if (trimBlanks(request.urls).trimmed().isEmpty()) {
        show(messages::enterAddresses);
        return result;
    }

    // Pictures that could not be stored, of the product page being read.
    int picturesMissed = 0;
    PictureFetcher storePicture;
    // The wrapper counts pictures that gave no name, for the page being read; without the hook the
    // fetcher stays empty.
    if (hooks.storePicture)
        storePicture = [&](const QString& address) {
            QString name = hooks.storePicture(address);
            if (name.isEmpty()) ++picturesMissed;
            return name;
        };
    std::unique_ptr<SitePlugin> plugin = createSitePlugin(request.siteKey, context, storePicture);
    if (request.siteKey == QLatin1StringView("aliexpress") &&
        context.interaction.question(messages::aliexpressPictureQuestion, Interaction::Buttons::YesNo) ==
            Interaction::Answer::No)
        session.keepRemotePictures = true;
    if (hooks.showWindow) hooks.showWindow(false);

    QList<Dict> items;
    // A plug-in that throws here, like a missing plug-in, leaves items empty.
    if (plugin) guarded("reading the addresses", [&] { items = plugin->getUrls(request.urls); });
    if (context.progress.isRunning()) context.progress.hideProgress();
    result.found = int(items.size());
    if (session.commands.stopRequested()) {
        result.stopped = true;
        show(messages::collectStoppedBeforeProducts);
        if (hooks.showWindow) hooks.showWindow(true);
        return result;
    }
    const QList<AddressLine> lines = plugin ? plugin->addressLines() : QList<AddressLine>();
    // Nothing found and no line reports: every non-empty line fails with its 1-based number, the
    // box split on CRLF only.
    if (lines.isEmpty() && items.isEmpty()) {
        const QStringList texts = request.urls.split(QStringLiteral("\r\n"));
        for (qsizetype i = 0; i < texts.size(); ++i) {
            const QString address = trimBlanks(texts.at(i)).trimmed();
            if (!address.isEmpty())
                outcome(AddressOutcome::Kind::Failed, address, int(i + 1), messages::nothingFoundReason);
        }
    }
    for (const AddressLine& line : lines) {
        if (!line.failure.isEmpty()) {
            outcome(AddressOutcome::Kind::Failed, line.address, line.number, line.failure);
        } else if (line.pages > 1 || items.at(line.firstItem).text(QStringLiteral("url")) != line.address) {
            result.outcomes.append(
                AddressOutcome{line.address, line.number, AddressOutcome::Kind::Expanded, QString(), line.pages});
        }
    }
    if (items.isEmpty()) {
        // The window comes back first: the message goes over it.
        if (hooks.showWindow) hooks.showWindow(true);
        show(messages::noProductFound);
        return result;
    }
    const QList<int> lineOf = itemLines(lines, items.size());
    const QList<bool> held = heldItems(session.prodConn, items, request.collectAgain);

    const Dict siteRecord = session.siteDefs.value(request.siteKey).toDict();
    // The browser is used when asked for, or when the request leaves it to the site and the site's
    // record says so.
    const bool inBrowser = request.mode == CollectMode::Browser ||
                           (request.mode == CollectMode::SiteDefault && siteCollectsInBrowser(siteRecord));
    std::optional<BrowserReader> reader;
    if (inBrowser) {
        reader.emplace(hooks.browser, siteRecord, BrowserReader::Options{request.dataWaitMs, hooks.showWalls});
        // The plug-in is reset before the reader goes out of scope, so the captured reference
        // stays valid for every call.
        plugin->setProductPageReader([&reader](const QString& address) { return reader->read(address); });
    }

    // The items to read, with why each page gave nothing should its product
    // not be saved, and whether a wall was why.
    QList<qsizetype> toRead;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!held.at(i)) {
            toRead.append(i);
            continue;
        }
        ++result.skipped;
        result.outcomes.append(AddressOutcome{items.at(i).text(QStringLiteral("url")), lineOf.at(i),
                                              AddressOutcome::Kind::Held, messages::heldAlready, 0});
    }
    QStringList pageFailures;
    QList<bool> walled;
    if (!toRead.isEmpty()) context.progress.showProgress(messages::collectingProducts, int(toRead.size()), 0);
    for (const qsizetype i : std::as_const(toRead)) {
        Dict& item = items[i];
        picturesMissed = 0;
        guarded("reading a product page", [&] { plugin->getProduct(item); });
        const PageReport& report = plugin->pageReport();
        // The browser's reason for an empty page, when there is one, takes the place of the
        // plug-in's.
        const QString inBrowserFailure = reader ? reader->failure() : QString();
        pageFailures.append(inBrowserFailure.isEmpty() ? report.failure : inBrowserFailure);
        walled.append(report.walled || (reader && reader->outcome() == BrowserOutcome::Walled));
        QStringList notes = report.sideFailures;
        if (picturesMissed > 0) notes.append(messages::picturesFailed.arg(picturesMissed));
        // Side failures and missed pictures go into the item's err, which the finisher later joins
        // to its own note.
        if (!notes.isEmpty()) item.set(QStringLiteral("err"), notes.join(QStringLiteral("；")));
        context.progress.stepProgress(keepAlivePause);
        // The stop is checked after each page, so the page being read is always finished first.
        if (session.commands.stopRequested()) break;
    }
    if (!toRead.isEmpty()) context.progress.hideProgress();
    // Stopped while reading: the pages read are saved, the others left.
    const bool stoppedReading = session.commands.stopRequested();
    if (stoppedReading) {
        result.stopped = true;
        // pageFailures has one entry per page read, so its size tells how far toRead got; toRead
        // is cut to the pages read.
        result.notCollected = int(toRead.size() - pageFailures.size());
        toRead.resize(pageFailures.size());
    }
    // Released before saving, which ends the plug-in's use of storePicture, picturesMissed and the
    // reader.
    plugin.reset();

    // reading[n] lines up by index with toRead[n], pageFailures[n] and walled[n].
    QList<Dict> reading;
    for (const qsizetype i : std::as_const(toRead))
        reading.append(items.at(i));
    if (hooks.finisher && !reading.isEmpty())
        guarded("mapping the categories", [&] { hooks.finisher->prepare(context, reading); });
    if (context.progress.isRunning()) context.progress.hideProgress();

    if (!toRead.isEmpty()) context.progress.showProgress(messages::downloadingPictures, int(toRead.size()), 0);
    for (qsizetype n = 0; n < reading.size(); ++n) {
        const Dict& item = reading.at(n);
        const QString address = item.text(QStringLiteral("url"));
        const int line = lineOf.at(toRead.at(n));
        FinishedProduct finished;
        // Walled pages are never saved; without a finisher nothing is saved and each page ends as
        // failed.
        if (hooks.finisher && !walled.at(n))
            guarded("saving a product", [&] { finished = hooks.finisher->finish(context, item); });
        if (finished.id > 0) {
            ++result.saved;
            result.withoutPrice += finished.hasPrice ? 0 : 1;
            result.withoutCategory += finished.hasCategory ? 0 : 1;
            result.withoutDescription += finished.hasDescription ? 0 : 1;
            result.categoryFromTitle += finished.categoryFromTitle ? 1 : 0;
            if (finished.picturesKept > 0) {
                ++result.picturesTrimmed;
                // picturesKept holds the smallest count over trimmed products, 0 meaning none yet.
                result.picturesKept = result.picturesKept > 0 ? std::min(result.picturesKept, finished.picturesKept)
                                                              : finished.picturesKept;
            }
            result.outcomes.append(AddressOutcome{address, line, AddressOutcome::Kind::Saved,
                                                  item.text(QStringLiteral("err")), 0});
            if (hooks.productSaved) hooks.productSaved(finished.id, item);
        } else if (walled.at(n)) {
            outcome(AddressOutcome::Kind::Walled, address, line, pageFailures.at(n));
        } else {
            // Reason order: the finisher's save failure, then the page's failure, then the general
            // no-product text.
            QString reason = finished.failure;
            if (reason.isEmpty()) reason = pageFailures.at(n);
            if (reason.isEmpty()) reason = messages::noProductOnPage;
            outcome(AddressOutcome::Kind::Failed, address, line, reason);
        }
        context.progress.stepProgress(keepAlivePause);
        // A stop while saving counts the items after this one as not collected; a stop on the last
        // item, or after a stop while reading, does not end the loop early.
        if (!stoppedReading && session.commands.stopRequested() && n + 1 < reading.size()) {
            result.stopped = true;
            result.notCollected = int(reading.size() - n - 1);
            break;
        }
    }
    if (!toRead.isEmpty()) context.progress.hideProgress();

    QString end = (result.stopped ? messages::collectStopped.arg(result.notCollected) : messages::collectDone) + u'\n';
    if (result.skipped > 0) end += skippedDuplicatesText(result.skipped) + u'\n';
    // The window comes back to list what failed, or to keep the addresses of a
    // stopped run for the rest.
    if ((result.stopped || !result.failures.isEmpty()) && hooks.showWindow) hooks.showWindow(true);
    show(end + collectSummary(result));
    // done is false for any stopped run, even one that saved products.
    result.done = !result.stopped;
    // The grid is reloaded after every run that got this far, with its filter cleared first.
    guarded("reloading the grid", [&] {
        context.grid.clearFilter();
        context.grid.refreshBasedic();
        context.grid.loadData();
    });
    return result;
}

} // namespace velmora
