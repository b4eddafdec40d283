#include "pricing/pricingrules.h"

#include "common/json.h"
#include "storage/database.h"

#include <algorithm>
#include <cmath>

namespace velmora {

using namespace Qt::StringLiterals;

namespace {

struct EndingNames {
    PriceEnding ending;
    const char16_t* name;
    const char16_t* caption;
};
constexpr EndingNames endings[] = {{PriceEnding::None, u"none", u"不变"},
                                   {PriceEnding::Cents99, u".99", u".99"},
                                   {PriceEnding::Cents49, u".49", u".49"},
                                   {PriceEnding::Whole, u"whole", u"取整"}};

// Whole cents of a price; a hair is added so that 6.99 computed as 6.98999… stays 699.
qint64 cents(double price) {
    return qint64(std::floor(price * 100 + 0.5 + 1e-7));
}

bool isNumber(double number) {
    return std::isfinite(number);
}

} // namespace

QString endingName(PriceEnding ending) {
    for (const EndingNames& entry : endings)
        if (entry.ending == ending) return QString::fromUtf16(entry.name);
    return QString();
}

std::optional<PriceEnding> endingFromName(const QString& name) {
    for (const EndingNames& entry : endings)
        if (name == QStringView(entry.name) || name == QStringView(entry.caption)) return entry.ending;
    return std::nullopt;
}

QString endingCaption(PriceEnding ending) {
    for (const EndingNames& entry : endings)
        if (entry.ending == ending) return QString::fromUtf16(entry.caption);
    return QString();
}

PricingRules PricingRules::defaults(const QDate& date) {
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
    for (const ExchangeRate& entry : rates)
        if (entry.currency.compare(currency.trimmed(), Qt::CaseInsensitive) == 0) return entry.rate;
    return std::nullopt;
}

void PricingRules::setRate(const QString& currency, double rate, const QDate& date) {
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

PriceRule PricingRules::ruleFor(double cost) const {
    PriceRule found = rules.isEmpty() ? PriceRule{} : rules.constFirst();
    for (const PriceRule& rule : rules)
        if (rule.from <= cost) found = rule;
    return found;
}

std::optional<double> PricingRules::price(double sourcePrice, const QString& currency) const {
    const std::optional<double> dollars = rate(currency);
    if (!dollars || !(sourcePrice > 0) || !isNumber(sourcePrice)) return std::nullopt;
    const double cost = sourcePrice * *dollars;
    return applyRule(cost, ruleFor(cost));
}

void PricingRules::normalize() {
    std::stable_sort(rules.begin(), rules.end(),
                     [](const PriceRule& a, const PriceRule& b) { return a.from < b.from; });
    QList<PriceRule> kept;
    for (const PriceRule& rule : std::as_const(rules))
        if (kept.isEmpty() || kept.constLast().from != rule.from) kept.append(rule);
    if (kept.isEmpty()) kept.append(PriceRule{});
    kept.first().from = 0;
    rules = kept;
}

QString PricingRules::problem() const {
    for (const ExchangeRate& entry : rates) {
        if (entry.currency.size() != 3 || !std::all_of(entry.currency.begin(), entry.currency.end(),
                                                        [](QChar c) { return c >= u'A' && c <= u'Z'; }))
            return u"货币代码应为三个大写字母："_s + entry.currency;
        if (!(entry.rate > 0) || !isNumber(entry.rate)) return u"汇率必须大于0："_s + entry.currency;
    }
    for (const PriceRule& rule : rules) {
        if (!(rule.multiplier > 0) || !isNumber(rule.multiplier)) return u"倍数必须大于0"_s;
        if (!(rule.from >= 0) || !(rule.minimum >= 0) || !isNumber(rule.from) || !isNumber(rule.minimum) ||
            !isNumber(rule.addition))
            return u"成本和最低价不能小于0"_s;
    }
    return QString();
}

QString PricingRules::toJson() const {
    Dict rateDict;
    for (const ExchangeRate& entry : rates)
        rateDict.set(entry.currency, Dict{{u"rate"_s, entry.rate}, {u"date"_s, entry.date.toString(Qt::ISODate)}});
    List ruleList;
    for (const PriceRule& rule : rules)
        ruleList.append(Dict{{u"from"_s, rule.from},
                             {u"multiplier"_s, rule.multiplier},
                             {u"addition"_s, rule.addition},
                             {u"ending"_s, endingName(rule.ending)},
                             {u"minimum"_s, rule.minimum}});
    return json::toJson(Dict{{u"oncollect"_s, onCollect}, {u"rates"_s, rateDict}, {u"rules"_s, ruleList}});
}

std::optional<PricingRules> PricingRules::fromJson(const QString& text) {
    bool whole = false;
    const Value parsed = json::parse(text, &whole);
    if (!whole || !parsed.isDict()) return std::nullopt;
    const Dict& doc = parsed.toDict();
    PricingRules rules;
    rules.onCollect = !doc.contains(u"oncollect"_s) || doc.value(u"oncollect"_s).toBool();
    const Dict& rateDict = doc.value(u"rates"_s).toDict();
    for (qsizetype i = 0; i < rateDict.count(); ++i) {
        const Dict& entry = rateDict.valueAt(i).toDict();
        rules.rates.append(ExchangeRate{rateDict.keyAt(i), entry.value(u"rate"_s).toNumber(),
                                        QDate::fromString(entry.text(u"date"_s), Qt::ISODate)});
    }
    for (const Value& item : doc.value(u"rules"_s).toList().items()) {
        const Dict& entry = item.toDict();
        rules.rules.append(PriceRule{entry.value(u"from"_s).toNumber(), entry.value(u"multiplier"_s).toNumber(),
                                     entry.value(u"addition"_s).toNumber(),
                                     endingFromName(entry.text(u"ending"_s)).value_or(PriceEnding::None),
                                     entry.value(u"minimum"_s).toNumber()});
    }
    rules.normalize();
    if (!rules.problem().isEmpty()) return std::nullopt;
    return rules;
}

double applyEnding(double price, PriceEnding ending) {
    const qint64 amount = std::max<qint64>(cents(price), 1);
    qint64 ended = amount;
    switch (ending) {
    case PriceEnding::None:
        break;
    case PriceEnding::Cents99:
    case PriceEnding::Cents49: {
        const qint64 tail = ending == PriceEnding::Cents99 ? 99 : 49;
        ended = amount / 100 * 100 + tail;
        if (ended < amount) ended += 100;
        break;
    }
    case PriceEnding::Whole:
        ended = (amount + 99) / 100 * 100;
        break;
    }
    return double(ended) / 100;
}

double applyRule(double cost, const PriceRule& rule) {
    return applyEnding(std::max(cost * rule.multiplier + rule.addition, rule.minimum), rule.ending);
}

PricingRules loadPricingRules(Database& prod, const QDate& today) {
    if (!prod.tableColumns(u"pricingrules"_s).empty()) {
        RecordSet rows = prod.query(u"select rules from pricingrules where id = 1"_s);
        if (rows.count() == 1) {
            if (std::optional<PricingRules> saved = PricingRules::fromJson(rows.text(u"rules"_s))) return *saved;
        }
    }
    return PricingRules::defaults(today);
}

bool savePricingRules(Database& prod, const PricingRules& rules) {
    return prod.exec(u"create table if not exists pricingrules (id integer primary key, rules text)"_s) &&
           prod.exec(u"insert or replace into pricingrules (id, rules) values (1, ?)"_s, {rules.toJson()});
}

QString priceText(double price) {
    QString text = QString::number(double(cents(price)) / 100, 'f', 2);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.')) text.chop(1);
    return text;
}

} // namespace velmora
