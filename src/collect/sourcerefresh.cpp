/*
 * Re-reads the source pages of chosen products to find changes in source price, stock or
 * availability, and offers to reprice on the new prices. readSources finds each product's
 * candidate sites from its address, fetches all pages at once under the per-host limit, then lets
 * PageReader run each site's collector on the fetched text alone. Each reading is compared with
 * the last kept source price and the sourcestate row, and written back in one transaction together
 * with the gone mark in the product's note. repriceFromSources stores the new prices of price
 * changes and reprices those products; the text functions turn a reading into lines for the user.
 */
#include "collect/sourcerefresh.h"

#include "collect/collectrun.h"
#include "collect/politefetch.h"
#include "collect/siteplugin.h"
#include "collect/sitepatterns.h"
#include "common/progress.h"
#include "common/regex.h"
#include "pricing/pricingrules.h"
#include "startup/command.h"
#include "startup/pricetable.h"
#include "startup/session.h"
#include "storage/productslices.h"
#include "storage/queries.h"

#include <QDate>
#include <QHash>
#include <QUrl>

#include <algorithm>

#include <cmath>
#include <map>
#include <memory>

namespace velmora {

using namespace Qt::StringLiterals;

namespace {

// What a page told of its product.
struct PageReading {
    // True when the source no longer offers the product; price and stock then stay unset.
    bool gone = false;
    QString why;     // gone: why; otherwise, when nothing was read, why not
    std::optional<SourcePrice> price;
    std::optional<int> stock;
};

// The last reading kept of a product.
struct KeptReading {
    QString state;
    std::optional<int> stock;
};

// Created on first use; one row per product, replaced by each reading.
bool makeStateTable(Database& prod) {
    return prod.exec(u"create table if not exists sourcestate (prodid integer primary key, checked text, "
                     "currency text, price text, stock integer, state text)"_s);
}

QHash<qint64, KeptReading> keptReadings(Database& prod) {
    QHash<qint64, KeptReading> kept;
    for (RecordSet rows = prod.query(u"select prodid, state, stock from sourcestate"_s); !rows.atEnd(); rows.next()) {
        KeptReading reading{rows.text(u"state"_s), std::nullopt};
        // A null stock stays unset, so an unknown stock is never taken for 0, which means sold
        // out.
        if (!rows.value(u"stock"_s).isNull()) reading.stock = int(rows.number(u"stock"_s));
        kept.insert(rows.number(u"prodid"_s), reading);
    }
    return kept;
}

// The first tier's price of a price table's first option.
std::optional<double> firstPrice(const QString& table) {
    // Reads the first option's first tier: {"":[{"min":1,"max":9,"pri":12.5}]} gives 12.5; an
    // empty, malformed or unpriced table gives none, and no change is reported against it.
    const Dict parsed = json::parseDict(table);
    if (parsed.isEmpty() || !parsed.valueAt(0).isList() || parsed.valueAt(0).toList().items().empty())
        return std::nullopt;
    const double price = parsed.valueAt(0).toList().items().front().toDict().value(u"pri"_s).toNumber();
    if (price <= 0) return std::nullopt;
    return price;
}

QString percentText(double before, double after) {
    // Callers pass only prices above 0 from firstPrice; 20 to 23 gives "15%", 20 to 20.5 gives
    // "2.5%".
    QString text = QString::number(std::abs(after - before) / before * 100, 'f', 1);
    if (text.endsWith(u".0"_s)) text.chop(2);
    return text + u'%';
}

// Reads a fetched page with the site's collector; the page is the only one
// it sees, so that pictures, descriptions and other pages are not asked for.
class PageReader {
public:
    explicit PageReader(CommandContext& context) : context_(context) {}

    PageReading read(const QStringList& sites, const QString& address, const FetchedPage& page) {
        // Checks in order: 404 or 410 means gone, status 0 a failed request, any other non-200 or
        // blank text a failure; only then do the collectors read.
        if (page.status == 404 || page.status == 410)
            return {true, u"HTTP "_s + QString::number(page.status), std::nullopt, std::nullopt};
        if (page.status == 0) return {false, page.failure, std::nullopt, std::nullopt};
        if (page.status != 200) return {false, u"HTTP "_s + QString::number(page.status), std::nullopt, std::nullopt};
        if (page.text.trimmed().isEmpty()) return {false, u"货源页面是空的"_s, std::nullopt, std::nullopt};
        bool blocked = false;
        bool titled = false;
        // Candidate sites in order; a page matching a site's block pattern sends the reading on to
        // the next site, and the first site that yields a price gives the reading.
        for (const QString& site : sites) {
            const Dict record = context_.session.siteDefs.value(site).toDict();
            const QString block = sitePattern(record, site, u"block"_s);
            if (!block.isEmpty() && regexTest(page.text, block)) {
                blocked = true;
                continue;
            }
            SitePlugin* reader = plugin(site);
            if (!reader) continue;
            // Plug-ins are cached per site, so the source is replaced on every read; any address
            // but the fetched one gets empty text, so readPage never falls back to the network.
            reader->setPageSource([&](const QString& asked) { return asked == address ? page.text : QString(); });
            Dict item{{u"url"_s, address}};
            reader->getProduct(item);
            // A name without a price later turns the result into a failure instead of gone.
            titled = titled || !item.text(u"name1"_s).trimmed().isEmpty();
            const QString priceText = item.text(u"price"_s);
            if (priceText.isEmpty()) continue;
            Dict table = json::parseDict(priceText);
            // Normalised with the field definitions so that kept and new tables are compared and
            // stored in one form.
            normalizePriceTiers(table, context_.session.fieldDefs);
            PageReading reading;
            reading.price = SourcePrice{itemCurrency(item), json::toJson(Value(table))};
            const QString stockPattern = sitePattern(record, site, u"stock"_s);
            const QString stock = stockPattern.isEmpty() ? QString() : regexGroup(page.text, stockPattern, 1);
            bool ok = false;
            const int pieces = stock.toInt(&ok);
            // A missing stock pattern or non-numeric text leaves stock unknown rather than 0.
            if (ok) reading.stock = pieces;
            return reading;
        }
        // Fallbacks in order: a block page on any site, then a page where the product was named,
        // then a browser-read site; only when none applies is the product taken as gone.
        if (blocked) return {false, u"货源网站要求验证，未能读取"_s, std::nullopt, std::nullopt};
        if (titled) return {false, u"页面上没有找到价格"_s, std::nullopt, std::nullopt};
        // Such a site's served page may hold no product until its scripts ran.
        for (const QString& site : sites) {
            if (siteCollectsInBrowser(context_.session.siteDefs.value(site).toDict()))
                return {false, u"该网站的页面须在浏览器中读取，跟踪货源只读取网页"_s, std::nullopt, std::nullopt};
        }
        return {true, u"页面上没有该产品"_s, std::nullopt, std::nullopt};
    }

private:
    SitePlugin* plugin(const QString& site) {
        // One plug-in per site for the whole run, made on first use; a null one for a site without
        // plug-in is cached too, and the picture fetcher refuses every picture.
        auto found = plugins_.find(site);
        if (found == plugins_.end())
            found = plugins_.emplace(site, createSitePlugin(site, context_, [](const QString&) { return QString(); }))
                        .first;
        return found->second.get();
    }

    CommandContext& context_;
    std::map<QString, std::unique_ptr<SitePlugin>> plugins_;
};

// The "err" text with the gone mark put in or taken out.
QString markedNote(const QString& note, bool gone) {
    QStringList parts = note.split(u'；', Qt::SkipEmptyParts);
    // The mark is removed wherever it stands and appended last when gone, so it occurs at most
    // once; empty parts are dropped on the way.
    parts.removeAll(QString::fromUtf16(sourceGoneMark));
    if (gone) parts.append(QString::fromUtf16(sourceGoneMark));
    return parts.join(u'；');
}

} // namespace

QStringList sitesOfAddress(const Dict& siteDefs, const QString& address) {
    QStringList sites;
    for (qsizetype i = 0; i < siteDefs.count(); ++i) {
        // The record's "b" text is the site's address pattern; every site whose pattern matches
        // becomes a candidate.
        const QString pattern = siteDefs.valueAt(i).toDict().text(u"b"_s);
        if (!pattern.isEmpty() && regexTest(address, pattern)) sites.append(siteDefs.keyAt(i));
    }
    // Sites that share an address form (Taobao and Tmall): the one the host names first.
    const QString host = QUrl(address).host().toLower();
    // Sites whose key the host contains move first, record order kept otherwise: host
    // "detail.tmall.com" matching taobao and tmall puts "tmall" first.
    std::stable_partition(sites.begin(), sites.end(), [&host](const QString& site) { return host.contains(site); });
    return sites;
}

SourceReading readSources(CommandContext& context, const QList<qint64>& ids, const SourceRefreshOptions& options) {
    Session& session = context.session;
    Database& prod = session.prodConn;
    SourceReading result;
    // Without the state table nothing is read and the result reports that nothing was stored.
    if (!makeStateTable(prod)) {
        result.stored = false;
        return result;
    }

    struct Product {
        qint64 id;
        QString address;
        QString note;
        QStringList sites;
    };
    QList<Product> products;
    QStringList addresses;
    for (RecordSet rows = productColumns(prod, {u"url"_s, u"err"_s}, ids); !rows.atEnd(); rows.next()) {
        Product product{rows.number(u"id"_s), rows.text(u"url"_s).trimmed(), rows.text(u"err"_s), {}};
        // Products without an address or matching site fail at once and are never fetched.
        if (product.address.isEmpty()) {
            result.failures.append({product.id, QString(), u"没有记录货源网址"_s});
            continue;
        }
        product.sites = sitesOfAddress(session.siteDefs, product.address);
        if (product.sites.isEmpty()) {
            result.failures.append({product.id, product.address, u"货源网址不属于任何可采集的网站"_s});
            continue;
        }
        products.append(product);
        addresses.append(product.address);
    }
    // Products are put back in the order of ids, whatever order the query gave.
    std::sort(products.begin(), products.end(), [&ids](const Product& a, const Product& b) {
        return ids.indexOf(a.id) < ids.indexOf(b.id);
    });

    context.progress.showProgress(u"正在读取货源页面，请稍候…"_s, int(addresses.size()), 0);
    // All pages are fetched before any is read; products sharing an address share one fetch, since
    // pages are keyed by address.
    const QHash<QString, FetchedPage> pages = fetchPolitely(session.network, addresses, options.perHost,
                                                            options.timeoutSeconds,
                                                            [&] { context.progress.stepProgress(0); });
    context.progress.hideProgress();

    const QList<qint64> productIdsRead = [&] {
        QList<qint64> list;
        for (const Product& p : products) list.append(p.id);
        return list;
    }();
    // A slice at a time: a statement takes a limited number of parameters.
    QHash<qint64, SourcePrice> kept;
    // Kept source prices are loaded productsPerSlice ids at a time.
    for (qsizetype at = 0; at < productIdsRead.size(); at += productsPerSlice)
        kept.insert(keptSourcePrices(prod, productIdsRead.mid(at, productsPerSlice)));
    // A product never read before has an empty last state, so its first sold-out or gone reading
    // counts as a change.
    const QHash<qint64, KeptReading> before = keptReadings(prod);
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    PageReader reader(context);
    // One transaction for the run; a failed write marks the result unstored but the loop goes on.
    prod.beginTransaction();
    for (const Product& product : products) {
        const PageReading page = reader.read(product.sites, product.address, pages.value(product.address));
        // Neither gone nor priced: a failure, and nothing is written, so the last state stays.
        if (!page.gone && !page.price) {
            result.failures.append({product.id, product.address, page.why});
            continue;
        }
        ++result.read;
        const KeptReading last = before.value(product.id);
        QString state;
        if (page.gone) {
            ++result.gone;
            state = u"gone"_s;
            // Gone is reported only when the state changes, not again on every later reading.
            if (last.state != state) result.changes.append({product.id, SourceChangeKind::Gone, {}, 0, 0, page.why, {}});
        } else {
            // Stock 0 means sold out; unknown stock counts as available.
            state = page.stock && *page.stock == 0 ? u"soldout"_s : u"available"_s;
            if (state == u"soldout"_s && last.state != state)
                result.changes.append({product.id, SourceChangeKind::OutOfStock, {}, 0, 0, {}, {}});
            const auto keptPrice = kept.constFind(product.id);
            // Prices are compared only in the same currency; change is at least 0.005, so 12.50 to
            // 12.504 is none and 12.50 to 12.51 a PriceUp.
            if (keptPrice != kept.constEnd() && keptPrice->currency == page.price->currency) {
                const std::optional<double> was = firstPrice(keptPrice->table);
                const std::optional<double> now = firstPrice(page.price->table);
                if (was && now && std::abs(*was - *now) >= 0.005) {
                    SourcePrice fresh = *page.price;
                    // The page reading sets no freight, so the kept freight is carried over and
                    // repricing keeps it.
                    fresh.freight = keptPrice->freight;
                    result.changes.append({product.id, *now > *was ? SourceChangeKind::PriceUp : SourceChangeKind::PriceDown,
                                           page.price->currency, *was, *now, {}, fresh});
                }
            }
        }
        // Replaces the product's single row; a gone reading stores empty currency and price and a
        // null stock.
        const bool written = prod.exec(
            u"insert or replace into sourcestate (prodid, checked, currency, price, stock, state) values (?, ?, ?, ?, ?, ?)"_s,
            {product.id, today, page.price ? page.price->currency : QString(),
             page.price ? page.price->table : QString(), page.stock ? QVariant(*page.stock) : QVariant(), state});
        // The note is written only when the mark changed it.
        const QString note = markedNote(product.note, page.gone);
        if (!written || (note != product.note &&
                         !prod.exec(u"update prod set err=? where id=?"_s, {note, product.id})))
            result.stored = false;
    }
    // A failed commit also marks the result unstored.
    if (!prod.commit()) result.stored = false;
    // Reloads the grid once whenever any product had a candidate site, read or not.
    if (!products.isEmpty()) context.grid.loadData();
    return result;
}

int priceChangeCount(const SourceReading& reading) {
    return int(std::count_if(reading.changes.begin(), reading.changes.end(), [](const SourceChange& c) {
        return c.kind == SourceChangeKind::PriceUp || c.kind == SourceChangeKind::PriceDown;
    }));
}

RepriceResult repriceFromSources(CommandContext& context, const SourceReading& reading) {
    QList<qint64> ids;
    for (const SourceChange& change : reading.changes) {
        // Only price changes are repriced; each new source price is stored first, and a failed
        // store returns an empty result without repricing any.
        if (change.kind != SourceChangeKind::PriceUp && change.kind != SourceChangeKind::PriceDown) continue;
        if (!keepSourcePrice(context.session.prodConn, change.id, change.source)) return {};
        ids.append(change.id);
    }
    if (ids.isEmpty()) return {};
    return repriceProducts(context, ids);
}

QString sourceChangeText(const SourceChange& change) {
    const QString product = u"产品"_s + QString::number(change.id) + u"："_s;
    switch (change.kind) {
    case SourceChangeKind::PriceUp:
    case SourceChangeKind::PriceDown:
        // Before 20 and after 23 give the rise "15%" followed by both prices through priceText and
        // the currency.
        return product + u"采集价格"_s + (change.kind == SourceChangeKind::PriceUp ? u"上涨"_s : u"下降"_s) +
               percentText(change.before, change.after) + u"（"_s + priceText(change.before) + u" → "_s +
               priceText(change.after) + u' ' + change.currency + u"）"_s;
    case SourceChangeKind::OutOfStock:
        return product + u"货源缺货"_s;
    case SourceChangeKind::Gone:
        return product + u"货源已下架（"_s + change.why + u"）"_s;
    }
    // Reached only for a kind outside the four cases.
    return product;
}

QString sourceFailureText(const SourceFailure& failure) {
    return u"产品"_s + QString::number(failure.id) + u"：无法读取货源（"_s + failure.reason + u"）"_s;
}

QString sourceReadingSummary(const SourceReading& reading) {
    int counts[4] = {0, 0, 0, 0};
    // Indexed by the kind's value; the summary reads indexes 0 to 3 as up, down, out of stock and
    // gone, so it relies on the kinds keeping that order.
    for (const SourceChange& change : reading.changes) ++counts[int(change.kind)];
    QString text = u"已读取"_s + QString::number(reading.read) + u"个产品的货源："_s;
    if (reading.changes.isEmpty())
        text += u"没有变化"_s;
    else
        text += u"涨价"_s + QString::number(counts[0]) + u"个，降价"_s + QString::number(counts[1]) +
                u"个，缺货"_s + QString::number(counts[2]) + u"个，已下架"_s + QString::number(counts[3]) + u"个"_s;
    // Failures and an incomplete save are appended as further clauses of the one summary line.
    if (!reading.failures.isEmpty())
        text += u"；"_s + QString::number(reading.failures.size()) + u"个读取失败"_s;
    if (!reading.stored) text += u"；读取结果未能全部保存"_s;
    return text + u"。"_s;
}

QStringList sourceReadingLines(const SourceReading& reading) {
    // The summary comes first, then one line per change, then one per failure.
    QStringList lines{sourceReadingSummary(reading)};
    for (const SourceChange& change : reading.changes) lines.append(sourceChangeText(change));
    for (const SourceFailure& failure : reading.failures) lines.append(sourceFailureText(failure));
    return lines;
}

QString repriceSourcesQuestion(int products) {
    return u"是否按新的采集价格重新定价这"_s + QString::number(products) + u"个产品？可用“撤销上次批量修改”撤销。"_s;
}

} // namespace velmora
