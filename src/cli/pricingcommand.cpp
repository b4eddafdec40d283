// velmora-cli pricing: the account's exchange rates and pricing rules.

#include "cli/sessioncommand.h"
#include "pricing/pricingrules.h"

#include <QDate>

namespace velmora::cli {

namespace {

using namespace Qt::StringLiterals;

QString number(double value) {
    return QString::number(value, 'g', 12);
}

// "FROM:MULTIPLIER:ADDITION:ENDING:MINIMUM"; nothing when it is not one.
std::optional<PriceRule> readRule(const QString& text) {
    const QStringList parts = text.split(u':');
    if (parts.size() != 5) return std::nullopt;
    PriceRule rule;
    double* numbers[] = {&rule.from, &rule.multiplier, &rule.addition, nullptr, &rule.minimum};
    for (int i = 0; i < 5; ++i) {
        if (!numbers[i]) continue;
        bool ok = false;
        *numbers[i] = parts[i].toDouble(&ok);
        if (!ok) return std::nullopt;
    }
    const std::optional<PriceEnding> ending = endingFromName(parts[3]);
    if (!ending) return std::nullopt;
    rule.ending = *ending;
    return rule;
}

class PricingCommand : public SessionCommand {
public:
    QString name() const override { return u"pricing"_s; }
    QString description() const override {
        return u"Shows or sets the account's exchange rates and pricing rules. Collected prices are converted "
               "to dollars with the exchange rate of their currency, then priced by the rule of their cost range "
               "(cost x multiplier + addition, at least the minimum, then the ending). pricing show; pricing set rate CURRENCY RATE "
               "[CURRENCY RATE...] (dollars per unit, dated today); pricing set rules FROM:MULTIPLIER:ADDITION:"
               "ENDING:MINIMUM... (all rules at once; ENDING none, .99, .49 or whole; each rule holds from its "
               "FROM up to the next one's); pricing set oncollect yes|no (price products when collected)."_s;
    }
    QString arguments() const override { return u"(show | set (rate CURRENCY RATE... | rules RULE... | oncollect yes|no))"_s; }

protected:
    bool needsConfiguration() const override { return false; }
    bool needsService(const GlobalOptions&) const override { return false; }

    int runWithSession(CliContext& cx, CommandContext& command, const QCommandLineParser& parser) override {
        const QStringList args = parser.positionalArguments();
        Database& prod = command.session.prodConn;
        if (args.value(0) == u"show"_s && args.size() == 1) {
            show(cx, loadPricingRules(prod));
            return Done;
        }
        if (args.value(0) != u"set"_s || args.size() < 3) return usageError(cx, u"give show or set WHAT VALUES"_s);
        PricingRules rules = loadPricingRules(prod);
        const QString what = args[1];
        const QStringList values = args.mid(2);
        if (what == u"rate"_s) {
            if (values.size() % 2 != 0) return usageError(cx, u"give each CURRENCY with its RATE"_s);
            for (qsizetype i = 0; i < values.size(); i += 2) {
                bool ok = false;
                const double rate = values[i + 1].toDouble(&ok);
                if (!ok) return usageError(cx, u"not a rate: "_s + values[i + 1]);
                rules.setRate(values[i], rate, QDate::currentDate());
            }
        } else if (what == u"rules"_s) {
            rules.rules.clear();
            for (const QString& value : values) {
                const std::optional<PriceRule> rule = readRule(value);
                if (!rule) return usageError(cx, u"not a rule FROM:MULTIPLIER:ADDITION:ENDING:MINIMUM: "_s + value);
                rules.rules.append(*rule);
            }
            rules.normalize();
        } else if (what == u"oncollect"_s && values.size() == 1 &&
                   (values[0] == u"yes"_s || values[0] == u"no"_s)) {
            rules.onCollect = values[0] == u"yes"_s;
        } else {
            return usageError(cx, u"set takes rate, rules or oncollect yes|no"_s);
        }
        const QString problem = rules.problem();
        if (!problem.isEmpty()) return usageError(cx, problem);
        if (!savePricingRules(prod, rules)) {
            cx.err << "velmora-cli: the pricing rules were not saved: " << prod.lastError() << Qt::endl;
            return Failed;
        }
        cx.out << "saved" << Qt::endl;
        show(cx, rules);
        return Done;
    }

private:
    static void show(CliContext& cx, const PricingRules& rules) {
        cx.out << "oncollect\t" << (rules.onCollect ? "yes" : "no") << "\n\ncurrency\trate\tdate\n";
        for (const ExchangeRate& rate : rules.rates)
            cx.out << rate.currency << '\t' << number(rate.rate) << '\t' << rate.date.toString(Qt::ISODate) << '\n';
        cx.out << "\nfrom\tmultiplier\taddition\tending\tminimum\n";
        for (const PriceRule& rule : rules.rules)
            cx.out << number(rule.from) << '\t' << number(rule.multiplier) << '\t' << number(rule.addition) << '\t'
                   << endingName(rule.ending) << '\t' << number(rule.minimum) << '\n';
        cx.out.flush();
    }
};

} // namespace

std::unique_ptr<Command> makePricingCommand() {
    return std::make_unique<PricingCommand>();
}

} // namespace velmora::cli
