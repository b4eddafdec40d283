/*
 * Holds the pricing arithmetic and its storage: choosing a rule set by category path and a rule by
 * cost, turning a source price into a dollar price step by step, and keeping the rules as JSON in
 * one row of the product database. steps converts the price with the currency's rate, picks the
 * rule with ruleFor and hands cost and shipping to ruleSteps, which applies markup, fees, floors
 * and the ending. ruleFor relies on each set being sorted by from, which normalize ensures;
 * problem() checks the values, and fromJson runs normalize and problem before returning rules.
 */
#include "pricing/pricingrules.h"

#include "common/json.h"
#include "storage/database.h"

#include <algorithm>
#include <cmath>

namespace velmora {

using namespace Qt::StringLiterals;

namespace {

// Whole cents of a price; a hair is added so that 6.99 computed as 6.98999… stays 699.
qint64 cents(double price) {
    // Rounds half up to cents; the extra 1e-7 also turns 1.005 × 100 = 100.4999… into 101 cents
    // rather than 100.
    return qint64(std::floor(price * 100 + 0.5 + 1e-7));
}

bool isNumber(double number) {
    // False for NaN and both infinities, which a comparison such as > 0 alone lets through for
    // infinity.
    return std::isfinite(number);
}

// Endings are stored by name (none, whole, .99), not by cents.
List rulesToJson(const QList<PriceRule>& rules) {
    List ruleList;
    for (const PriceRule& rule : rules)
        ruleList.append(Dict{{u"from"_s, rule.from},
                             {u"multiplier"_s, rule.multiplier},
                             {u"addition"_s, rule.addition},
                             {u"ending"_s, endingName(rule.ending)},
                             {u"minimum"_s, rule.minimum},
                             {u"shipping"_s, rule.shipping},
                             {u"fees"_s, rule.fees},
                             {u"minprofit"_s, rule.minProfit}});
    return ruleList;
}

// Rules saved before shipping, fees and minimum profit read them as 0.
QList<PriceRule> rulesFromJson(const List& list) {
    QList<PriceRule> rules;
    for (const Value& item : list.items()) {
        const Dict& entry = item.toDict();
        // An ending name that endingFromName rejects becomes no ending.
        rules.append(PriceRule{entry.value(u"from"_s).toNumber(), entry.value(u"multiplier"_s).toNumber(),
                               entry.value(u"addition"_s).toNumber(),
                               endingFromName(entry.text(u"ending"_s)).value_or(PriceEnding::None),
                               entry.value(u"minimum"_s).toNumber(), entry.value(u"shipping"_s).toNumber(),
                               entry.value(u"fees"_s).toNumber(), entry.value(u"minprofit"_s).toNumber()});
    }
    return rules;
}

// Sorted by from, one rule per from, the first from 0.
QList<PriceRule> orderedRules(QList<PriceRule> rules) {
    // Stable, so among rules with the same from the one listed first is kept: froms 5, 20, 5 keep
    // the first 5 and 20, and the first from then becomes 0, giving 0, 20.
    std::stable_sort(rules.begin(), rules.end(),
                     [](const PriceRule& a, const PriceRule& b) { return a.from < b.from; });
    QList<PriceRule> kept;
    for (const PriceRule& rule : std::as_const(rules))
        if (kept.isEmpty() || kept.constLast().from != rule.from) kept.append(rule);
    // An empty set gets one default rule, and the lowest from is set to 0, so every cost falls
    // within some rule.
    if (kept.isEmpty()) kept.append(PriceRule{});
    kept.first().from = 0;
    return kept;
}


} // namespace

QString endingName(PriceEnding ending) {
    // Cents below 0 mean no ending and 0 means whole dollars; 5 is written .05 and 95 .95.
    if (ending.cents < 0) return u"none"_s;
    if (ending.cents == 0) return u"whole"_s;
    return u"."_s + QString::number(ending.cents).rightJustified(2, u'0');
}

std::optional<PriceEnding> endingFromName(const QString& name) {
    // Accepts both the stored names and the captions; a cent ending needs a dot and exactly two
    // digits, so .5 or .995 give nullopt.
    const QString text = name.trimmed();
    if (text == u"none"_s || text == u"不变"_s) return PriceEnding::None;
    if (text == u"whole"_s || text == u"取整"_s) return PriceEnding::Whole;
    if (text.size() != 3 || !text.startsWith(u'.') || !text[1].isDigit() || !text[2].isDigit()) return std::nullopt;
    return PriceEnding{text.mid(1).toInt()};
}

QString endingCaption(PriceEnding ending) {
    // As endingName, but with the captions the rule table shows.
    if (ending.cents < 0) return u"不变"_s;
    if (ending.cents == 0) return u"取整"_s;
    return endingName(ending);
}

PricingRules PricingRules::defaults(const QDate& date) {
    // Each default rate is dated date; the rules are one default PriceRule and no category sets,
    // and onCollect keeps its member default.
    PricingRules rules;
    // Dollars per unit: yuan of Taobao, Tmall and Alibaba, the currencies
    // AliExpress pages show their visitors, and dollars.
    const std::pair<const char*, double> rates[] = {
        {"CNY", 0.14}, {"USD", 1},       {"EUR", 1.08},   {"GBP", 1.27},  {"RUB", 0.011},
        {"BRL", 0.18}, {"CAD", 0.73},    {"AUD", 0.66},   {"JPY", 0.0067}, {"KRW", 0.00072},
        {"PLN", 0.25}, {"MXN", 0.055},   {"UAH", 0.024},  {"TRY", 0.029}, {"INR", 0.012}};
    for (const auto& [currency, rate] : rates)
        rules.rates.append(ExchangeRate{QString::fromLatin1(currency), rate, date});
    rules.rules.append(PriceRule{});
    return rules;
}

std::optional<double> PricingRules::rate(const QString& currency) const {
    // The first entry whose code matches, ignoring case and the argument's surrounding blanks;
    // nullopt when none does.
    for (const ExchangeRate& entry : rates)
        if (entry.currency.compare(currency.trimmed(), Qt::CaseInsensitive) == 0) return entry.rate;
    return std::nullopt;
}

void PricingRules::setRate(const QString& currency, double rate, const QDate& date) {
    // An existing code, in any case, gets the new rate and date; otherwise the code is added
    // trimmed and upper-cased.
    const QString code = currency.trimmed().toUpper();
    for (ExchangeRate& entry : rates) {
        if (entry.currency.compare(code, Qt::CaseInsensitive) == 0) {
            entry.rate = rate;
            entry.date = date;
            return;
        }
    }
    rates.append(ExchangeRate{code, rate, date});
}

// Picks the category set whose prefix is the longest that starts the path, skipping sets without
// rules or prefix; of prefixes of equal length the first wins, and the match is case-sensitive.
// Without a match the default rules are returned and *prefix is cleared.
const QList<PriceRule>& PricingRules::rulesFor(const QString& categoryPath, QString* prefix) const {
    const CategoryRules* found = nullptr;
    for (const CategoryRules& category : categories) {
        if (category.rules.isEmpty() || category.prefix.isEmpty() || !categoryPath.startsWith(category.prefix))
            continue;
        // "Home" holds "Home >> Lamps", never "Home Textiles".
        const QStringView rest = QStringView(categoryPath).mid(category.prefix.size());
        // A path equal to the prefix also matches.
        if (!rest.isEmpty() && !rest.trimmed().startsWith(u">>"_s)) continue;
        if (!found || category.prefix.size() > found->prefix.size()) found = &category;
    }
    if (prefix) *prefix = found ? found->prefix : QString();
    return found ? found->rules : rules;
}

// Takes the last rule whose from is at most the cost, which relies on the set being sorted by
// from: with froms 0, 10, 30 a cost of 12 gets the rule from 10, and a cost below every from gets
// the first rule.
PriceRule PricingRules::ruleFor(double cost, const QString& categoryPath) const {
    const QList<PriceRule>& set = rulesFor(categoryPath);
    PriceRule found = set.isEmpty() ? PriceRule{} : set.constFirst();
    for (const PriceRule& rule : set)
        if (rule.from <= cost) found = rule;
    return found;
}

std::optional<double> PricingRules::price(double sourcePrice, const QString& currency) const {
    // The default rules, the rule's own shipping and no category path.
    const std::optional<PriceSteps> priced = steps(sourcePrice, currency);
    if (!priced) return std::nullopt;
    return priced->price;
}

std::optional<PriceSteps> PricingRules::steps(double sourcePrice, const QString& currency,
                                              std::optional<double> freight, const QString& categoryPath) const {
    const std::optional<double> dollars = rate(currency);
    // No rate for the currency, a price not above 0 (NaN included) or an infinite price yield
    // nothing.
    if (!dollars || !(sourcePrice > 0) || !isNumber(sourcePrice)) return std::nullopt;
    const double cost = sourcePrice * *dollars;
    // The rule is chosen by the converted cost before shipping is added.
    const PriceRule rule = ruleFor(cost, categoryPath);
    // Collected freight counts only when finite and not negative; it is in the source currency and
    // converted with the same rate, while the rule's shipping is already in dollars.
    const bool collected = freight && *freight >= 0 && isNumber(*freight);
    PriceSteps steps = ruleSteps(cost, collected ? *freight * *dollars : rule.shipping, rule);
    steps.source = sourcePrice;
    steps.currency = currency.trimmed().toUpper();
    steps.rate = *dollars;
    steps.freightCollected = collected;
    // Called again only to learn the prefix of the set used.
    rulesFor(categoryPath, &steps.prefix);
    return steps;
}

// Trims prefixes and orders every set; orderedRules gives an empty category set one default rule,
// after which rulesFor no longer skips it.
void PricingRules::normalize() {
    rules = orderedRules(rules);
    for (CategoryRules& category : categories) {
        category.prefix = category.prefix.trimmed();
        category.rules = orderedRules(category.rules);
    }
}

// Returns the first problem found as a message for the person, or an empty string when the rules
// can be used.
QString PricingRules::problem() const {
    for (const ExchangeRate& entry : rates) {
        // Codes must already be three letters A to Z; rules() upper-cases typed ones.
        if (entry.currency.size() != 3 || !std::all_of(entry.currency.begin(), entry.currency.end(),
                                                        [](QChar c) { return c >= u'A' && c <= u'Z'; }))
            return u"货币代码应为三个大写字母："_s + entry.currency;
        // !(rate > 0) also rejects NaN.
        if (!(entry.rate > 0) || !isNumber(entry.rate)) return u"汇率必须大于0："_s + entry.currency;
    }
    QList<const QList<PriceRule>*> sets{&rules};
    for (const CategoryRules& category : categories) {
        if (category.prefix.trimmed().isEmpty()) return u"类目规则须填写类目路径"_s;
        sets.append(&category.rules);
    }
    for (const QList<PriceRule>* set : sets) {
        for (const PriceRule& rule : *set) {
            if (!(rule.multiplier > 0) || !isNumber(rule.multiplier)) return u"倍数必须大于0"_s;
            if (!(rule.from >= 0) || !(rule.minimum >= 0) || !isNumber(rule.from) || !isNumber(rule.minimum) ||
                !isNumber(rule.addition))
                return u"成本和最低价不能小于0"_s;
            if (!(rule.shipping >= 0) || !isNumber(rule.shipping)) return u"运费不能小于0"_s;
            // Below 100% because ruleSteps divides by 1 − fees/100; NaN fails both comparisons.
            if (!(rule.fees >= 0 && rule.fees < 100)) return u"手续费比例须在0到100%之间（不含100%）"_s;
            if (!(rule.minProfit >= 0) || !isNumber(rule.minProfit)) return u"最低利润不能小于0"_s;
            // Cents -1 is no ending, 0 whole dollars, 1 to 99 a cent ending; the rule table's
            // unknown text (-2) is caught here.
            if (rule.ending.cents < -1 || rule.ending.cents > 99) return u"尾数应为“不变”“取整”或小数点加两位数字，如.95"_s;
        }
    }
    return QString();
}

QString PricingRules::toJson() const {
    Dict rateDict;
    // Rates are written as an object keyed by currency code.
    for (const ExchangeRate& entry : rates)
        rateDict.set(entry.currency, Dict{{u"rate"_s, entry.rate}, {u"date"_s, entry.date.toString(Qt::ISODate)}});
    List categoryList;
    for (const CategoryRules& category : categories)
        categoryList.append(Dict{{u"prefix"_s, category.prefix}, {u"rules"_s, rulesToJson(category.rules)}});
    return json::toJson(Dict{{u"oncollect"_s, onCollect},
                             {u"rates"_s, rateDict},
                             {u"rules"_s, rulesToJson(rules)},
                             {u"categories"_s, categoryList}});
}

std::optional<PricingRules> PricingRules::fromJson(const QString& text) {
    bool whole = false;
    const Value parsed = json::parse(text, &whole);
    // Text that json::parse does not report as whole, or whose top value is not an object, gives
    // nothing.
    if (!whole || !parsed.isDict()) return std::nullopt;
    const Dict& doc = parsed.toDict();
    PricingRules rules;
    // A document without oncollect counts as on.
    rules.onCollect = !doc.contains(u"oncollect"_s) || doc.value(u"oncollect"_s).toBool();
    const Dict& rateDict = doc.value(u"rates"_s).toDict();
    for (qsizetype i = 0; i < rateDict.count(); ++i) {
        const Dict& entry = rateDict.valueAt(i).toDict();
        rules.rates.append(ExchangeRate{rateDict.keyAt(i), entry.value(u"rate"_s).toNumber(),
                                        QDate::fromString(entry.text(u"date"_s), Qt::ISODate)});
    }
    rules.rules = rulesFromJson(doc.value(u"rules"_s).toList());
    for (const Value& item : doc.value(u"categories"_s).toList().items()) {
        const Dict& entry = item.toDict();
        rules.categories.append(CategoryRules{entry.text(u"prefix"_s), rulesFromJson(entry.value(u"rules"_s).toList())});
    }
    // Normalized before the check, as save does; rules that still fail give nothing, so
    // loadPricingRules falls back to the defaults.
    rules.normalize();
    if (!rules.problem().isEmpty()) return std::nullopt;
    return rules;
}

double applyEnding(double price, PriceEnding ending) {
    // At least one cent. Cents -1 only rounds to cents; otherwise the cents are replaced and a
    // dollar is added when that went lower: 12.34 with .99 gives 12.99, 12.99 with .49 gives
    // 13.49, and whole (0) turns 12.34 into 13 but leaves 12.00.
    const qint64 amount = std::max<qint64>(cents(price), 1);
    if (ending.cents < 0) return double(amount) / 100;
    qint64 ended = amount / 100 * 100 + ending.cents;
    if (ended < amount) ended += 100;
    return double(ended) / 100;
}

double applyRule(double cost, const PriceRule& rule) {
    // The rule's own shipping is used.
    return ruleSteps(cost, rule.shipping, rule).price;
}

PriceSteps ruleSteps(double cost, double shipping, const PriceRule& rule) {
    PriceSteps steps;
    steps.rule = rule;
    steps.cost = cost;
    steps.shipping = shipping;
    steps.base = cost + shipping;
    steps.marked = steps.base * rule.multiplier + rule.addition;
    const double kept = 1 - rule.fees / 100;
    steps.withFees = steps.marked / kept;
    // The profit floor is 0 when no minimum profit is set, so it never wins the max.
    steps.profitFloor = rule.minProfit > 0 ? lowestPrice(steps.base, rule) : 0;
    steps.floored = std::max({steps.withFees, steps.profitFloor, rule.minimum});
    // The ending is applied last, to the highest of the three.
    steps.price = applyEnding(steps.floored, rule.ending);
    // Profit is taken on the final price, after the ending.
    steps.profit = profitOf(steps.price, steps.base, rule);
    return steps;
}

double profitOf(double price, double base, const PriceRule& rule) {
    // What is kept after fees, less cost and shipping.
    return price * (1 - rule.fees / 100) - base;
}

double lowestPrice(double base, const PriceRule& rule) {
    // The price whose profit after fees is exactly minProfit: base 10, minimum profit 3 and fees
    // 20% give 13 ÷ 0.8 = 16.25.
    return (base + rule.minProfit) / (1 - rule.fees / 100);
}

PricingRules loadPricingRules(Database& prod, const QDate& today) {
    // tableColumns is empty when the table does not exist yet, as before the first save.
    if (!prod.tableColumns(u"pricingrules"_s).empty()) {
        RecordSet rows = prod.query(u"select rules from pricingrules where id = 1"_s);
        // The rules live in the single row with id 1; a missing row or unusable JSON falls back to
        // the defaults dated today.
        if (rows.count() == 1) {
            if (std::optional<PricingRules> saved = PricingRules::fromJson(rows.text(u"rules"_s))) return *saved;
        }
    }
    return PricingRules::defaults(today);
}

bool savePricingRules(Database& prod, const PricingRules& rules) {
    // Creates the table on first use and replaces row 1; the insert runs only when the create
    // succeeded.
    return prod.exec(u"create table if not exists pricingrules (id integer primary key, rules text)"_s) &&
           prod.exec(u"insert or replace into pricingrules (id, rules) values (1, ?)"_s, {rules.toJson()});
}

std::optional<double> multiplierFromText(const QString& text) {
    QString number = text.trimmed();
    // The ASCII and the full-width percent sign both mark a profit percentage: 30% gives 1.3. Text
    // that is no number, or a lone %, gives nullopt.
    const bool percent = number.endsWith(u'%') || number.endsWith(u'％');
    if (percent) number.chop(1);
    bool ok = false;
    const double value = number.trimmed().toDouble(&ok);
    if (!ok) return std::nullopt;
    return percent ? 1 + value / 100 : value;
}

QString priceText(double price) {
    // Rounded to cents as cents does, then trailing zeros and a bare dot are dropped: 12.50 shows
    // 12.5 and 13.00 shows 13.
    QString text = QString::number(double(cents(price)) / 100, 'f', 2);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.')) text.chop(1);
    return text;
}

QStringList stepLines(const PriceSteps& steps) {
    const PriceRule& rule = steps.rule;
    const auto usd = [](double amount) -> QString { return priceText(amount) + u" 美元"_s; };
    QStringList lines;
    // An empty prefix means rulesFor chose the default rules.
    const QString set = steps.prefix.isEmpty() ? u"默认规则"_s : u"类目“"_s + steps.prefix + u"”的规则"_s;
    lines.append(u"规则："_s + set + u"（成本从 "_s + priceText(rule.from) + u" 美元起）"_s);
    lines.append(u"成本："_s + priceText(steps.source) + u' ' + steps.currency + u" × "_s +
                 QString::number(steps.rate, 'g', 12) + u" = "_s + usd(steps.cost));
    lines.append(u"运费："_s + usd(steps.shipping) + (steps.freightCollected ? u"（采集的运费）"_s : u"（规则的运费）"_s));
    lines.append(u"成本合计："_s + priceText(steps.cost) + u" + "_s + priceText(steps.shipping) + u" = "_s +
                 usd(steps.base));
    lines.append(u"加价："_s + priceText(steps.base) + u" × "_s + QString::number(rule.multiplier, 'g', 12) +
                 u" + "_s + priceText(rule.addition) + u" = "_s + usd(steps.marked));
    // The fee, profit floor and minimum lines appear only when that value is above 0.
    if (rule.fees > 0)
        lines.append(u"手续费 "_s + priceText(rule.fees) + u"%："_s + priceText(steps.marked) + u" ÷ (1 − "_s +
                     priceText(rule.fees) + u"%) = "_s + usd(steps.withFees));
    if (rule.minProfit > 0)
        lines.append(u"最低利润 "_s + usd(rule.minProfit) + u"：("_s + priceText(steps.base) + u" + "_s +
                     priceText(rule.minProfit) + u")"_s +
                     (rule.fees > 0 ? u" ÷ (1 − "_s + priceText(rule.fees) + u"%)"_s : QString()) + u" = "_s +
                     usd(steps.profitFloor));
    if (rule.minimum > 0) lines.append(u"最低价："_s + usd(rule.minimum));
    lines.append(u"取最高者："_s + usd(steps.floored));
    lines.append(u"尾数 "_s + endingCaption(rule.ending) + u"："_s + usd(steps.price));
    // The sign is written apart and the size rounded as a positive amount, so a loss rounds the
    // same way as a gain.
    lines.append(u"利润："_s + priceText(steps.price) +
                 (rule.fees > 0 ? u" × (1 − "_s + priceText(rule.fees) + u"%)"_s : QString()) + u" − "_s +
                 priceText(steps.base) + u" = "_s + (steps.profit < 0 ? u"-"_s : QString()) +
                 usd(std::abs(steps.profit)));
    return lines;
}

} // namespace velmora
