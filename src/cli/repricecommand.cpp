// velmora-cli reprice: products priced anew from their kept source prices.

#include "cli/sessioncommand.h"
#include "pricing/reprice.h"
#include "storage/queries.h"

namespace velmora::cli {

namespace {

using namespace Qt::StringLiterals;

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
    bool needsService(const GlobalOptions&) const override { return false; }

    int runWithSession(CliContext& cx, CommandContext& command, const QCommandLineParser& parser) override {
        const QStringList args = parser.positionalArguments();
        const bool all = parser.isSet(u"all"_s);
        if (all == !args.isEmpty()) return usageError(cx, u"give --all or product ids, not both"_s);
        QList<qint64> ids;
        if (all) {
            ids = productIds(command.session.prodConn, ProductFilter());
        } else {
            for (const QString& arg : args) {
                bool ok = false;
                const qint64 id = arg.toLongLong(&ok);
                if (!ok || id < 1) return usageError(cx, u"not a product id: "_s + arg);
                ids.append(id);
            }
            if (!allProductsExist(cx, command.session, ids)) return Failed;
        }
        const RepriceResult result = repriceProducts(command, ids);
        if (!result.applied) return Failed;
        cx.out << result.repriced << " products repriced, " << result.unchanged << " unchanged, "
               << result.withoutSource << " without a kept source price, " << result.withoutRate
               << " without an exchange rate" << Qt::endl;
        return result.repriced > 0 ? Done : Failed;
    }
};

} // namespace

std::unique_ptr<Command> makeRepriceCommand() {
    return std::make_unique<RepriceCommand>();
}

} // namespace velmora::cli
