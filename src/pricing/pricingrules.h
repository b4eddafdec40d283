#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace velmora {

class Database;

// How a computed price ends: as computed (to the cent), or the lowest price
// not below it that ends in .99, in .49, or is whole.
enum class PriceEnding { None, Cents99, Cents49, Whole };

// "none", ".99", ".49", "whole" and back; nothing for any other text.
QString endingName(PriceEnding ending);
std::optional<PriceEnding> endingFromName(const QString& name);
// What the pricing window shows: "不变", ".99", ".49", "取整".
QString endingCaption(PriceEnding ending);

// One unit of a source currency is `rate` US dollars, as set on `date`.
struct ExchangeRate {
    QString currency; // ISO code: "CNY", "EUR" …
    double rate = 0;
    QDate date;
    bool operator==(const ExchangeRate&) const = default;
};

// One rule: for costs (in dollars, after conversion) from `from` up to the
// next rule's `from`, price = cost × multiplier + addition, at least
// `minimum`, then the ending.
struct PriceRule {
    double from = 0;
    double multiplier = 1;
    double addition = 0;
    PriceEnding ending = PriceEnding::None;
    double minimum = 0;
    bool operator==(const PriceRule&) const = default;
};

// The account's pricing: exchange rates to dollars per source currency and
// the rules by cost range. Collected prices are priced with them when
// onCollect is set; ticked products are re-priced on demand.
struct PricingRules {
    QList<ExchangeRate> rates;
    QList<PriceRule> rules; // ascending by from, the first from 0
    bool onCollect = true;

    bool operator==(const PricingRules&) const = default;

    // Rates of the currencies the marketplaces show, set on `date`, and one
    // rule that only converts.
    static PricingRules defaults(const QDate& date);

    // The rate of a currency (letter case ignored); nothing when none is set.
    std::optional<double> rate(const QString& currency) const;
    // Sets a currency's rate, dated `date`; a new currency is added.
    void setRate(const QString& currency, double rate, const QDate& date);
    // The rule whose range holds the cost: the last one starting at or below it.
    PriceRule ruleFor(double cost) const;
    // The price of a source price in its currency; nothing when the
    // currency has no rate or the source price is not above 0.
    std::optional<double> price(double sourcePrice, const QString& currency) const;

    // Sorts the rules by from, drops rules starting where an earlier one
    // does and makes the first start at 0; no rules at all gives the one
    // that only converts.
    void normalize();
    // Why the rules cannot be saved ("汇率必须大于0：CNY" …); empty when they can.
    QString problem() const;

    QString toJson() const;
    // Nothing when the text is no pricing document.
    static std::optional<PricingRules> fromJson(const QString& text);
};

// A price ended as the rule says; every price is at least 0.01.
double applyEnding(double price, PriceEnding ending);
// The price a rule gives for a cost in dollars.
double applyRule(double cost, const PriceRule& rule);

// The account's rules, kept in its product file; the defaults (dated
// `today`) when none were saved yet or what was saved cannot be read.
PricingRules loadPricingRules(Database& prod, const QDate& today = QDate::currentDate());
bool savePricingRules(Database& prod, const PricingRules& rules);

// A price as the price table holds it: up to two decimals, no trailing zeros.
QString priceText(double price);

} // namespace velmora
