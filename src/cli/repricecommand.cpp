// velmora-cli reprice: products priced anew from their kept source prices.

#include "cli/sessioncommand.h"
#include "pricing/reprice.h"

namespace velmora::cli {

namespace {

using namespace Qt::StringLiterals;

// Takes the products from --all or the ids, reprices them from their kept source prices and prints
// four counts.
class RepriceCommand : public SessionCommand {
public:
    QString name() const override { return u"reprice"_s; }
    QString description() const override {
        return u"Prices products anew by the account's pricing rules, from the price and currency kept when "
               "each was collected. Every product with --all, else the given ids. Products without a kept "
               "price are left alone and counted; fails when no product was repriced. batch --undo takes it "
               "back."_s;
    }
    QString arguments() const override { return u"(--all | ID...)"_s; }
    QList<QCommandLineOption> options() const override {
        return {QCommandLineOption(u"all"_s, u"Reprice every product of the account."_s)};
    }

protected:
    // Needs no outside service, so it runs from the last loaded configuration when the service
    // cannot be reached.
    bool needsService(const GlobalOptions&) const override { return false; }

    int runWithSession(CliContext& cx, CommandContext& command, const QCommandLineParser& parser) override {
        // chosenProducts overwrites this code whenever it gives no ids.
        int code = Done;
        const std::optional<QList<qint64>> ids =
            chosenProducts(cx, command.session, parser.isSet(u"all"_s), parser.positionalArguments(), code);
        // WrongUsage after a usage error, Failed when a named id has no product.
        if (!ids) return code;
        const RepriceResult result = repriceProducts(command, *ids);
        // applied false means the repricing was not written; no counts are printed then.
        if (!result.applied) return Failed;
        cx.out << result.repriced << " products repriced, " << result.unchanged << " unchanged, "
               << result.withoutSource << " without a kept source price, " << result.withoutRate
               << " without an exchange rate" << Qt::endl;
        // Ends as Failed when none was repriced, even if every product was merely unchanged or had
        // no source price.
        return result.repriced > 0 ? Done : Failed;
    }
};

} // namespace

std::unique_ptr<Command> makeRepriceCommand() {
    return std::make_unique<RepriceCommand>();
}

} // namespace velmora::cli
