#pragma once

#include "common/json.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace velmora {

class Database;
struct PricingRules;

// A collected product's price as its marketplace gave it: the price table
// (options, tiers, "pri" in the source's currency) and the currency. Kept in
// the account's product file beside the product, never in a field the back
// office receives, so that pricing always starts from it.
struct SourcePrice {
    QString currency;
    QString table; // price table JSON
    std::optional<double> freight = std::nullopt; // the collected shipping cost, same currency
};

// The columns of an exported product file that carry the source price:
// "srccurrency", "srcprice" (the table) and "srcfreight".
void sourcePriceToRow(const SourcePrice& source, Dict& row);
// The source price of an imported row; nothing when the row has none (files
// written before these columns read them empty).
std::optional<SourcePrice> sourcePriceFromRow(const Dict& row);

// Keeps (or replaces) the source price of a product. False when it could not
// be written; *failure, when given, then says why, naming the file.
bool keepSourcePrice(Database& prod, qint64 id, const SourcePrice& source, QString* failure = nullptr);
// The kept source prices of these products; products without one are absent.
QHash<qint64, SourcePrice> keptSourcePrices(Database& prod, const QList<qint64>& ids);

// Each tier of a price table with the source price of the same option and
// tier: the option of the same name, or the source's only option when both
// tables have one. A larger quantity can always be bought as smaller ones,
// so a tier's source price is the lowest of its own and those before it
// (`own` is its own). Tiers without a source price are passed over.
using SourceTierVisit = std::function<void(const QString& option, qsizetype n, Dict& tier, double sourcePrice, double own)>;
void eachSourceTier(Dict& table, const Dict& source, const SourceTierVisit& f);

struct PricedTable {
    QString table;
    int reordered = 0; // tiers priced lower to keep the order
};

// The current price table with every tier's "pri" priced from the source
// price of the same option and tier (eachSourceTier), by the rules of the
// category path. Tiers without a source price keep theirs; a current table
// that is empty or unreadable takes the source's tiers. Among the priced
// tiers a larger quantity never costs more a piece than a smaller one: a
// tier whose source costs more than one before it is priced from that
// one's, and a tier whose rule would price it above the tier before it
// takes that tier's price; both count as reordered. Nothing when the
// currency has no rate or no tier was priced.
std::optional<PricedTable> pricedTable(const QString& current, const SourcePrice& source, const PricingRules& rules,
                                       const QString& categoryPath = QString());

// "N个数量区间的价格高于数量更少的区间，已调为与前一区间相同。"; empty for none.
QString reorderedText(int tiers);

} // namespace velmora
