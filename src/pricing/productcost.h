#pragma once

#include "pricing/pricingrules.h"
#include "pricing/sourceprice.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

class Database;

// What one piece of a product costs the seller and earns: the first tier of
// its first option, its kept source price converted to dollars with the
// shipping of its rule, and the price it has now less fees and that cost.
struct ProductCost {
    double cost = 0;
    double profit = 0;
};

std::optional<ProductCost> productCost(const QString& priceTable, const SourcePrice& source, const PricingRules& rules,
                                       const QString& categoryPath);

// A product as costing needs it.
struct CostedProduct {
    qint64 id = 0;
    QString priceTable;
    QString categoryPath;
};

// The costs of products with a kept source price whose currency has a rate,
// by the account's rules; the others are absent.
QHash<qint64, ProductCost> productCosts(Database& prod, const QList<CostedProduct>& products);

// The grid's "成本" and "利润" cells: dollars to the cent; empty without a cost.
QString costCell(const std::optional<ProductCost>& cost);
QString profitCell(const std::optional<ProductCost>& cost);

// The tiers priced below what they cost plus the rule's minimum profit,
// after fees: one problem naming the first such tier and how many there
// are; nothing when every tier keeps it or nothing is known of the cost.
QStringList lossProblems(const QString& priceTable, const SourcePrice& source, const PricingRules& rules,
                         const QString& categoryPath);

// The check's loss guard over the account's rules and kept source prices,
// for products read in ascending id (the source prices are read a slice of
// ids at a time).
class LossGuard {
public:
    LossGuard(Database& prod, QList<qint64> ascendingIds);

    QStringList problems(qint64 id, const QString& priceTable, const QString& categoryPath);

private:
    Database& prod_;
    PricingRules rules_;
    QList<qint64> ids_;
    QHash<qint64, SourcePrice> sources_;
    qint64 loadedUpTo_ = -1; // the last id whose slice is read
};

} // namespace velmora
