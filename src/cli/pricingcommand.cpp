// velmora-cli pricing: the account's exchange rates and pricing rules.

#include "cli/sessioncommand.h"
#include "pricing/pricingrules.h"

#include <QDate>

namespace velmora::cli {

namespace {

using namespace Qt::StringLiterals;

// Twelve significant digits in the shorter of fixed or exponent form, so a rate of 0.1 prints as
// 0.1; show and showRules print every number through this.
QString number(double value) {
    return QString::number(value, 'g', 12);
}

// "FROM:MULTIPLIER:ADDITION:ENDING:MINIMUM[:SHIPPING:FEES:MINPROFIT]"
// (MULTIPLIER also "30%"); nothing when it is not one.
std::optional<PriceRule> readRule(const QString& text) {
    // The colon count alone decides the form: "10:30%:0:.99:5" gives five parts and the three
    // optional fields are absent; six or seven parts are refused rather than partly read.
    const QStringList parts = text.split(u':');
    if (parts.size() != 5 && parts.size() != 8) return std::nullopt;
    PriceRule rule;
    // One slot per part, in the text's order. The multiplier (index 1) and the ending (index 3)
    // have no slot because they are read by name below. With five parts the last three slots are
    // never reached, so shipping, fees and minProfit keep PriceRule's own defaults.
    double* numbers[] = {&rule.from,    nullptr,     &rule.addition, nullptr,
                         &rule.minimum, &rule.shipping, &rule.fees,  &rule.minProfit};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (!numbers[i]) continue;
        bool ok = false;
        *numbers[i] = parts[i].toDouble(&ok);
        // One field that is not a number refuses the whole rule, so no half-read rule is returned.
        if (!ok) return std::nullopt;
    }
    // The multiplier goes through multiplierFromText, which the help text says also takes a profit
    // percentage; a refusal there refuses the rule.
    const std::optional<double> multiplier = multiplierFromText(parts[1]);
    if (!multiplier) return std::nullopt;
    rule.multiplier = *multiplier;
    // The ending is taken by name through endingFromName; an unknown name refuses the rule.
    const std::optional<PriceEnding> ending = endingFromName(parts[3]);
    if (!ending) return std::nullopt;
    rule.ending = *ending;
    return rule;
}

// show prints the stored pricing. Each set loads the stored pricing, changes one part, checks it
// and saves it, then prints it, so the parts not named keep their stored values.
class PricingCommand : public SessionCommand {
public:
    QString name() const override { return u"pricing"_s; }
    QString description() const override {
        return u"Shows or sets the account's exchange rates and pricing rules. Collected prices are converted "
               "to dollars with the exchange rate of their currency, then priced by the rule of their cost range "
               "((cost + shipping) x multiplier + addition, divided by (1 - fees %), at least (cost + shipping + minimum "
               "profit) / (1 - fees %) and the minimum, then the ending). pricing show; pricing set rate CURRENCY RATE "
               "[CURRENCY RATE...] (dollars per unit, dated today); pricing set rules FROM:MULTIPLIER:ADDITION:"
               "ENDING:MINIMUM[:SHIPPING:FEES:MINPROFIT]... (all rules at once; MULTIPLIER also as a profit "
               "percentage like 30%; ENDING none, whole or any cents like .99 or .95; each rule holds from its "
               "FROM up to the next one's); pricing set category PREFIX [RULE...] (the rules of the categories whose "
               "path starts with PREFIX, before the account's rules; no RULE removes them); pricing set oncollect "
               "yes|no (price products when collected)."_s;
    }
    QString arguments() const override {
        return u"(show | set (rate CURRENCY RATE... | rules RULE... | category PREFIX [RULE...] | oncollect yes|no))"_s;
    }

protected:
    // Works from the account's stored pricing alone: no configuration documents are loaded and no
    // outside service is needed.
    bool needsConfiguration() const override { return false; }
    bool needsService(const GlobalOptions&) const override { return false; }

    int runWithSession(CliContext& cx, CommandContext& command, const QCommandLineParser& parser) override {
        const QStringList args = parser.positionalArguments();
        Database& prod = command.session.prodConn;
        // show takes no further word; "show x" falls through to the set check below and is a usage
        // error.
        if (args.value(0) == u"show"_s && args.size() == 1) {
            show(cx, loadPricingRules(prod));
            return Done;
        }
        // At least "set WHAT VALUE" is needed, so "set rules" with no rule is refused here rather
        // than clearing the account's rules.
        if (args.value(0) != u"set"_s || args.size() < 3) return usageError(cx, u"give show or set WHAT VALUES"_s);
        // Loaded before the change so that setting one kind keeps the rates, rules and categories
        // not named.
        PricingRules rules = loadPricingRules(prod);
        const QString what = args[1];
        const QStringList values = args.mid(2);
        if (what == u"rate"_s) {
            // Values come in pairs; "rate EUR 1.08 GBP" has three values and is refused before any
            // rate is set.
            if (values.size() % 2 != 0) return usageError(cx, u"give each CURRENCY with its RATE"_s);
            for (qsizetype i = 0; i < values.size(); i += 2) {
                bool ok = false;
                const double rate = values[i + 1].toDouble(&ok);
                // An unreadable rate ends the command before savePricingRules, so the pairs
                // already set in this loop are not saved either.
                if (!ok) return usageError(cx, u"not a rate: "_s + values[i + 1]);
                // Every rate given in one call gets today's date.
                rules.setRate(values[i], rate, QDate::currentDate());
            }
        } else if (what == u"rules"_s || what == u"category"_s) {
            // category PREFIX RULE...: the rules of a category path; none removes them.
            const QString prefix = what == u"category"_s ? values.constFirst().trimmed() : QString();
            // "category PREFIX" alone passes the size check above; a prefix that is blank after
            // trimming is refused.
            if (what == u"category"_s && prefix.isEmpty()) return usageError(cx, u"give the category PREFIX"_s);
            QList<PriceRule> read;
            // For category the first value is the prefix, so the rules start at the second value.
            for (const QString& value : values.mid(what == u"category"_s ? 1 : 0)) {
                const std::optional<PriceRule> rule = readRule(value);
                if (!rule)
                    return usageError(
                        cx, u"not a rule FROM:MULTIPLIER:ADDITION:ENDING:MINIMUM[:SHIPPING:FEES:MINPROFIT]: "_s + value);
                read.append(*rule);
            }
            if (what == u"rules"_s) {
                // The given rules replace the whole list; nothing of the old list is merged in.
                rules.rules = read;
            } else {
                // Any entry with exactly this prefix is removed first, so each prefix keeps at
                // most one entry; with no rule given the prefix is only removed.
                rules.categories.removeIf([&](const CategoryRules& c) { return c.prefix == prefix; });
                if (!read.isEmpty()) rules.categories.append(CategoryRules{prefix, read});
            }
            // Runs after either kind of rule change and before problem() checks the result.
            rules.normalize();
        } else if (what == u"oncollect"_s && values.size() == 1 &&
                   (values[0] == u"yes"_s || values[0] == u"no"_s)) {
            // oncollect takes exactly one value, yes or no; anything else reaches the usage error
            // below.
            rules.onCollect = values[0] == u"yes"_s;
        } else {
            return usageError(cx, u"set takes rate, rules, category or oncollect yes|no"_s);
        }
        // A non-empty problem is reported as wrong usage and nothing is saved.
        const QString problem = rules.problem();
        if (!problem.isEmpty()) return usageError(cx, problem);
        // A failed save ends as Failed with the database's last error.
        if (!savePricingRules(prod, rules)) {
            cx.err << "velmora-cli: the pricing rules were not saved: " << prod.lastError() << Qt::endl;
            return Failed;
        }
        cx.out << "saved" << Qt::endl;
        // Prints the rules just saved from memory; they are not read back.
        show(cx, rules);
        return Done;
    }

private:
    // Tab-separated layout: the oncollect line, a blank line, the rate table, the account's rule
    // table, then each category's prefix line and its own rule table.
    static void show(CliContext& cx, const PricingRules& rules) {
        cx.out << "oncollect\t" << (rules.onCollect ? "yes" : "no") << "\n\ncurrency\trate\tdate\n";
        for (const ExchangeRate& rate : rules.rates)
            cx.out << rate.currency << '\t' << number(rate.rate) << '\t' << rate.date.toString(Qt::ISODate) << '\n';
        showRules(cx, rules.rules);
        for (const CategoryRules& category : rules.categories) {
            cx.out << "\ncategory\t" << category.prefix << '\n';
            showRules(cx, category.rules);
        }
        // Flushed here so the whole listing is written before the command returns.
        cx.out.flush();
    }
    static void showRules(CliContext& cx, const QList<PriceRule>& rules) {
        cx.out << "\nfrom\tmultiplier\taddition\tending\tminimum\tshipping\tfees\tminprofit\n";
        for (const PriceRule& rule : rules)
            cx.out << number(rule.from) << '\t' << number(rule.multiplier) << '\t' << number(rule.addition) << '\t'
                   << endingName(rule.ending) << '\t' << number(rule.minimum) << '\t' << number(rule.shipping)
                   << '\t' << number(rule.fees) << '\t' << number(rule.minProfit) << '\n';
    }
};

} // namespace

std::unique_ptr<Command> makePricingCommand() {
    return std::make_unique<PricingCommand>();
}

} // namespace velmora::cli
