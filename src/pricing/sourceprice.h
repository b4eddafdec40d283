#pragma once

#include "common/json.h"

#include <QHash>
#include <QList>
#include <QString>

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
};

// Keeps (or replaces) the source price of a product. False when it could not
// be written; *failure, when given, then says why, naming the file.
bool keepSourcePrice(Database& prod, qint64 id, const SourcePrice& source, QString* failure = nullptr);
// The kept source prices of these products; products without one are absent.
QHash<qint64, SourcePrice> keptSourcePrices(Database& prod, const QList<qint64>& ids);

// The current price table with every tier's "pri" priced from the source
// price of the same option and tier: the option of the same name, or the
// source's only option when both tables have one. Tiers without a source
// price keep theirs; a current table that is empty or unreadable takes the
// source's tiers. Nothing when the currency has no rate or no tier was priced.
std::optional<QString> pricedTable(const QString& current, const SourcePrice& source, const PricingRules& rules);

} // namespace velmora
