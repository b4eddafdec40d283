#pragma once

#include <QDate>
#include <QList>
#include <QStringList>
#include <QString>

#include <optional>

namespace velmora {

class Database;

// How a computed price ends: as computed (to the cent), or the lowest price
// not below it whose cents are `cents` (0: whole).
struct PriceEnding {
    int cents = -1; // -1: as computed

    static const PriceEnding None, Cents99, Cents49, Whole;
    bool operator==(const PriceEnding&) const = default;
};
inline constexpr PriceEnding PriceEnding::None{-1};
inline constexpr PriceEnding PriceEnding::Cents99{99};
inline constexpr PriceEnding PriceEnding::Cents49{49};
inline constexpr PriceEnding PriceEnding::Whole{0};

// "none", ".99", ".95", "whole" … and back (also the window's captions and
// ".00"); nothing for any other text.
QString endingName(PriceEnding ending);
std::optional<PriceEnding> endingFromName(const QString& name);
// What the pricing window shows: "不变", ".99", ".95", "取整" ….
QString endingCaption(PriceEnding ending);

// One unit of a source currency is `rate` US dollars, as set on `date`.
struct ExchangeRate {
    QString currency; // ISO code: "CNY", "EUR" …
    double rate = 0;
    QDate date;
    bool operator==(const ExchangeRate&) const = default;
};

// One rule: for costs (in dollars, after conversion) from `from` up to the
// next rule's `from`:
//   base  = cost + shipping (the collected freight, else `shipping`)
//   price = (base × multiplier + addition) / (1 − fees %),
// at least (base + minProfit) / (1 − fees %) and at least `minimum`, then
// the ending. Profit = price × (1 − fees %) − base.
struct PriceRule {
    double from = 0;
    double multiplier = 1;
    double addition = 0;
    PriceEnding ending = PriceEnding::None;
    double minimum = 0;
    double shipping = 0;  // dollars, when the source gives no freight
    double fees = 0;      // percent of the price: fees and breakeven
    double minProfit = 0; // dollars
    bool operator==(const PriceRule&) const = default;
};

// Rules of the products whose category path starts with `prefix`
// ("Jewelry & Accessories >> Earrings"); the longest matching prefix wins
// over the account's own rules.
struct CategoryRules {
    QString prefix;
    QList<PriceRule> rules;
    bool operator==(const CategoryRules&) const = default;
};

// Each step of pricing one source price, as the trial shows it.
struct PriceSteps {
    double source = 0;
    QString currency;
    double rate = 0;
    QString prefix;   // the category rules used; empty: the account's rules
    PriceRule rule;
    double cost = 0;      // source × rate
    double shipping = 0;  // collected freight or the rule's
    bool freightCollected = false;
    double base = 0;      // cost + shipping
    double marked = 0;    // base × multiplier + addition
    double withFees = 0;  // marked / (1 − fees %)
    double profitFloor = 0; // (base + minProfit) / (1 − fees %)
    double floored = 0;   // the largest of withFees, profitFloor and minimum
    double price = 0;     // after the ending
    double profit = 0;    // price × (1 − fees %) − base
};

// The account's pricing: exchange rates to dollars per source currency and
// the rules by cost range. Collected prices are priced with them when
// onCollect is set; ticked products are re-priced on demand.
struct PricingRules {
    QList<ExchangeRate> rates;
    QList<PriceRule> rules; // ascending by from, the first from 0
    QList<CategoryRules> categories;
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
    PriceRule ruleFor(double cost, const QString& categoryPath = QString()) const;
    // The rule set of a category path: the longest prefix that holds it,
    // else the account's rules; `prefix` says which (empty: the account's).
    const QList<PriceRule>& rulesFor(const QString& categoryPath, QString* prefix = nullptr) const;
    // The price of a source price in its currency; nothing when the
    // currency has no rate or the source price is not above 0.
    std::optional<double> price(double sourcePrice, const QString& currency) const;
    // Every step of it, with the collected freight (in the same currency)
    // when the source gave one, by the rules of the category path.
    std::optional<PriceSteps> steps(double sourcePrice, const QString& currency,
                                    std::optional<double> freight = std::nullopt,
                                    const QString& categoryPath = QString()) const;

    // Sorts the rules by from, drops rules starting where an earlier one
    // does and makes the first start at 0; no rules at all gives the one
    // that only converts.
    void normalize();
    // Why the rules cannot be saved ("汇率必须大于0：CNY" …); empty when they can.
    // An ending with cents outside 0–99 is no ending (-1 is "as computed").
    QString problem() const;

    QString toJson() const;
    // Nothing when the text is no pricing document.
    static std::optional<PricingRules> fromJson(const QString& text);
};

// A price ended as the rule says; every price is at least 0.01.
double applyEnding(double price, PriceEnding ending);
// The price a rule gives for a cost in dollars, with the rule's shipping.
double applyRule(double cost, const PriceRule& rule);
// The steps of a rule from a cost and shipping in dollars.
PriceSteps ruleSteps(double cost, double shipping, const PriceRule& rule);
// What a price leaves after fees and the base cost.
double profitOf(double price, double base, const PriceRule& rule);
// The lowest price that keeps the rule's minimum profit (the base itself
// when no minimum profit is set).
double lowestPrice(double base, const PriceRule& rule);

// The account's rules, kept in its product file; the defaults (dated
// `today`) when none were saved yet or what was saved cannot be read.
PricingRules loadPricingRules(Database& prod, const QDate& today = QDate::currentDate());
bool savePricingRules(Database& prod, const PricingRules& rules);

// A multiplier as the seller writes it: "1.3", or a profit percentage "30%".
std::optional<double> multiplierFromText(const QString& text);

// A price as the price table holds it: up to two decimals, no trailing zeros.
QString priceText(double price);

// Each step of a price in the seller's words, one line each
// ("成本：23.5 CNY × 0.14 = 3.29 美元" …).
QStringList stepLines(const PriceSteps& steps);

} // namespace velmora
