#pragma once

#include "common/json.h"
#include "pricing/reprice.h"
#include "pricing/sourceprice.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

struct CommandContext;

// The note a product whose source is gone carries in its "err" column.
inline constexpr auto sourceGoneMark = u"货源已下架";

enum class SourceChangeKind { PriceUp, PriceDown, OutOfStock, Gone };

// What moved at a product's source since its price was kept (price) or
// since the last reading (stock, gone).
struct SourceChange {
    qint64 id = 0;
    SourceChangeKind kind = SourceChangeKind::PriceUp;
    QString currency;
    double before = 0; // first tier's source price, kept and now
    double after = 0;
    QString why;       // for a gone source: "HTTP 404", "页面上没有该产品"
    SourcePrice source; // the new source price (price changes)
};

// A product whose source could not be read, and why.
struct SourceFailure {
    qint64 id = 0;
    QString address;
    QString reason;
};

struct SourceReading {
    int read = 0; // products whose page answered (gone ones included)
    int gone = 0;
    QList<SourceChange> changes; // in the order of the ids given
    QList<SourceFailure> failures;
    bool stored = true; // false: the readings could not be written
};

struct SourceRefreshOptions {
    int perHost = 4; // requests at a time to one host
    double timeoutSeconds = 30;
};

// Site keys whose product address pattern ("b") the address matches: those
// whose key the address's host holds first, then the sites document's order.
QStringList sitesOfAddress(const Dict& siteDefs, const QString& address);

// "跟踪货源": reads the source page of each product as the collectors read
// it (served pages), and records its price, stock (where the page gives it;
// unknown otherwise) and availability with the date in the account's product
// file. A page answering 404 or 410, or one without the product, is a gone
// source: the product is marked in its "err" column (and the mark dropped
// when the source is back). Prices and kept source prices are not touched.
SourceReading readSources(CommandContext& context, const QList<qint64>& ids,
                          const SourceRefreshOptions& options = {});

// The products whose source price moved, priced anew from their new source
// price (kept first) with the account's rules; undone like a batch change.
RepriceResult repriceFromSources(CommandContext& context, const SourceReading& reading);

// How many changes are price changes (what repriceFromSources works on).
int priceChangeCount(const SourceReading& reading);

// "产品12：采集价格上涨25%（10 → 12.5 CNY）" and the like.
QString sourceChangeText(const SourceChange& change);
// "产品12：无法读取货源（HTTP 500）"
QString sourceFailureText(const SourceFailure& failure);
// "已读取N个产品的货源：涨价a个，降价b个，缺货c个，已下架d个；e个读取失败。"
QString sourceReadingSummary(const SourceReading& reading);
// The summary, each change and each failure, a line each.
QStringList sourceReadingLines(const SourceReading& reading);
// "是否按新的采集价格重新定价这N个产品？"
QString repriceSourcesQuestion(int products);

} // namespace velmora
