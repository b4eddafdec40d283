/*
 * Turns a product's price table and its kept source price into cost, profit and loss findings.
 * costedTiers walks each source tier beside the product's matching tier, prices the source amount
 * with the rules' steps and pairs it with the tier's current "pri"; productCost reads the first
 * costed tier, while lossProblems checks every one against lowestPrice. productCosts and LossGuard
 * read kept source prices from the product file before costing, LossGuard one slice of ascending
 * ids at a time.
 */
#include "pricing/productcost.h"

#include "storage/database.h"
#include "storage/productslices.h"

#include <algorithm>

namespace velmora {

using namespace Qt::StringLiterals;

namespace {

// A tier priced with every step of its rule, and the price it has now.
struct CostedTier {
    QString option;
    qsizetype tier = 0;
    double price = 0;
    PriceSteps steps;
};

// Tiers whose steps give nothing (a currency without a rate, or a source price not above 0) are
// left out, so the list can be shorter than the table, or empty.
QList<CostedTier> costedTiers(const QString& priceTable, const SourcePrice& source, const PricingRules& rules,
                              const QString& categoryPath) {
    QList<CostedTier> tiers;
    Dict table = json::parseDict(priceTable);
    eachSourceTier(table, json::parseDict(source.table), [&](const QString& option, qsizetype n, Dict& tier, double from, double) {
        const std::optional<PriceSteps> steps = rules.steps(from, source.currency, source.freight, categoryPath);
        if (steps) tiers.append(CostedTier{option, n, tier.value(u"pri"_s).toNumber(), *steps});
    });
    return tiers;
}

// The sign is written apart because priceText gets the absolute amount: -1.5 gives "-" followed by
// priceText(1.5).
QString dollars(double amount) {
    return (amount < 0 ? u"-"_s : QString()) + priceText(std::abs(amount));
}

} // namespace

std::optional<ProductCost> productCost(const QString& priceTable, const SourcePrice& source, const PricingRules& rules,
                                       const QString& categoryPath) {
    const QList<CostedTier> tiers = costedTiers(priceTable, source, rules, categoryPath);
    if (tiers.isEmpty()) return std::nullopt;
    const CostedTier& first = tiers.constFirst();
    // The cost is the base (converted cost plus shipping); the profit is the first costed tier's
    // current price less fees and base, by the rule that priced it.
    return ProductCost{first.steps.base, profitOf(first.price, first.steps.base, first.steps.rule)};
}

QHash<qint64, ProductCost> productCosts(Database& prod, const QList<CostedProduct>& products) {
    QHash<qint64, ProductCost> costs;
    QList<qint64> ids;
    for (const CostedProduct& product : products)
        ids.append(product.id);
    const QHash<qint64, SourcePrice> sources = keptSourcePrices(prod, ids);
    // With no kept source price among the products, the rules are not even loaded.
    if (sources.isEmpty()) return costs;
    const PricingRules rules = loadPricingRules(prod);
    for (const CostedProduct& product : products) {
        const auto source = sources.constFind(product.id);
        if (source == sources.cend()) continue;
        if (const std::optional<ProductCost> cost = productCost(product.priceTable, *source, rules, product.categoryPath))
            costs.insert(product.id, *cost);
    }
    return costs;
}

QString costCell(const std::optional<ProductCost>& cost) {
    return cost ? dollars(cost->cost) : QString();
}

QString profitCell(const std::optional<ProductCost>& cost) {
    return cost ? dollars(cost->profit) : QString();
}

QStringList lossProblems(const QString& priceTable, const SourcePrice& source, const PricingRules& rules,
                         const QString& categoryPath) {
    int below = 0;
    QString first;
    for (const CostedTier& tier : costedTiers(priceTable, source, rules, categoryPath)) {
        const PriceRule& rule = tier.steps.rule;
        // The tolerance below lets a price of 13.33 pass against a lowest price of 13.3333, since
        // it is not under 13.3283.
        const double lowest = lowestPrice(tier.steps.base, rule);
        // Prices are kept to the cent: half a cent below is the same price.
        if (!(tier.price < lowest - 0.005)) continue;
        // Every tier below is counted, but only the first one builds the message.
        if (++below > 1) continue;
        first = (tier.option.isEmpty() ? u"价格"_s : u"价格（选项“"_s + tier.option + u"”）"_s) + u"第"_s +
                QString::number(tier.tier) + u"个区间的售价"_s + priceText(tier.price) + u"美元低于成本"_s +
                priceText(tier.steps.base) + u"美元"_s;
        // The minimum profit and the fee part are added only when the rule sets them.
        if (rule.minProfit > 0) first += u"加最低利润"_s + priceText(rule.minProfit) + u"美元"_s;
        if (rule.fees > 0) first += u"（含手续费"_s + priceText(rule.fees) + u"%至少"_s + priceText(lowest) + u"美元）"_s;
    }
    if (below == 0) return {};
    // With more than one tier below, the count is appended to the first tier's message.
    if (below > 1) first += u"，共"_s + QString::number(below) + u"个区间低于成本"_s;
    return {first};
}

LossGuard::LossGuard(Database& prod, QList<qint64> ascendingIds)
    : prod_(prod), rules_(loadPricingRules(prod)), ids_(std::move(ascendingIds)) {}

QStringList LossGuard::problems(qint64 id, const QString& priceTable, const QString& categoryPath) {
    // A slice is read only when the id passes the last one read. A smaller id after that finds
    // only the newest slice in sources_, so it gets no problems.
    if (id > loadedUpTo_) {
        const auto at = std::lower_bound(ids_.cbegin(), ids_.cend(), id);
        // The slice starts at the id's place in ids_; an id past every listed one gives an empty
        // slice, so only that id is read.
        const QList<qint64> slice = ids_.mid(at - ids_.cbegin(), productsPerSlice);
        sources_ = keptSourcePrices(prod_, slice.isEmpty() ? QList<qint64>{id} : slice);
        loadedUpTo_ = slice.isEmpty() ? id : std::max(slice.constLast(), id);
    }
    const auto source = sources_.constFind(id);
    if (source == sources_.cend()) return {};
    return lossProblems(priceTable, *source, rules_, categoryPath);
}

} // namespace velmora
