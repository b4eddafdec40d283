#pragma once

#include "common/json.h"
#include "pricing/sourceprice.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

struct CommandContext;

struct RepriceResult {
    bool applied = false;  // false: nothing given or a failed write
    int repriced = 0;      // price changed
    int unchanged = 0;     // already at the price the rules give
    int withoutSource = 0; // no kept source price: left alone
    int withoutRate = 0;   // the source's currency has no rate: left alone
    QStringList missingRates; // those currencies
    int reordered = 0;        // tiers kept in order (see pricedTable)
};

// "按定价规则重新定价": every tier of the given products priced anew with the
// account's rules from the kept source price and currency, never from the
// price the product has now. Products without a kept source price, or whose
// currency has no rate, are left alone and counted. The changed products
// are marked changed since their last upload, and the change can be undone
// like a batch change ("撤销上次批量修改"). Says the outcome.
RepriceResult repriceProducts(CommandContext& context, const QList<qint64>& ids);

// A newly collected product record: its price table, in the given source
// currency, and the collected freight are what is kept as its source price;
// with the rules' onCollect set and a rate for the currency, every tier of
// the record's price is priced by the rules of its category path. Nothing
// to keep when the record has no price table.
std::optional<SourcePrice> priceCollectedRecord(Dict& record, const QString& currency, const PricingRules& rules,
                                                const Dict& fieldDefs, const QString& categoryPath = QString(),
                                                std::optional<double> freight = std::nullopt);

// "已按定价规则重新定价N个产品。", when some were left alone, why, and
// the tiers kept in order.
QString repriceText(const RepriceResult& result);

} // namespace velmora
