// velmora-cli check: the products' problems before they are uploaded.

#include "backoffice/prepublishcheck.h"
#include "cli/sessioncommand.h"
#include "storage/queries.h"

namespace velmora::cli {

namespace {

using namespace Qt::StringLiterals;

// Runs checkProducts over the chosen products and prints the problems as text or JSON; the exit
// tells whether any product failed.
class CheckCommand : public SessionCommand {
public:
    QString name() const override { return u"check"_s; }
    QString description() const override {
        return u"Checks products (by id, or --all) against every rule the back office and the upload apply: "
               "category, required attributes, title, keywords, summary, pictures, price table, freight, "
               "group, unit and lot. Prints the problems of each failing product; exits 1 when a product "
               "fails."_s;
    }
    QString arguments() const override { return u"(--all | ID...)"_s; }
    QList<QCommandLineOption> options() const override {
        return {QCommandLineOption(u"all"_s, u"Every product of the account."_s),
                QCommandLineOption(u"json"_s, u"Print every checked product as JSON."_s)};
    }

protected:
    // A check of local products: the configuration last loaded will do.
    bool needsService(const GlobalOptions&) const override { return false; }

    int runWithSession(CliContext& cx, CommandContext& command, const QCommandLineParser& parser) override {
        Session& session = command.session;
        const QStringList args = parser.positionalArguments();
        const bool all = parser.isSet(u"all"_s);
        // Exactly one of --all or ids is required: both together, or neither, is wrong usage.
        if (all == !args.isEmpty()) return usageError(cx, u"give either --all or product ids"_s);
        QList<qint64> ids;
        // Under --all the argument list is empty, so the loop below adds nothing to the ids.
        if (all) ids = productIds(session.prodConn, ProductFilter());
        for (const QString& arg : args) {
            bool ok = false;
            const qint64 id = arg.toLongLong(&ok);
            if (!ok || id < 1) return usageError(cx, u"not a product id: "_s + arg);
            // An id with no product in the account ends the run as Failed before anything is
            // checked.
            if (productById(session.prodConn, id).count() == 0) {
                cx.err << "velmora-cli: no product " << arg << " in account " << session.curAccount << '\n';
                return Failed;
            }
            ids.append(id);
        }
        const QList<ProductCheck> checks = checkProducts(session, ids);
        // The count of failing products decides both the summary line and the exit code.
        const int failed = failedChecks(checks);
        // --json prints every checked product; the text report is followed by a summary line of
        // products checked and failed.
        if (parser.isSet(u"json"_s))
            cx.out << checkReportJson(checks) << '\n';
        else
            cx.out << checkReportText(checks) << checkSummaryText(int(checks.size()), failed) << '\n';
        // Exit 1 as soon as at least one product fails, even when the rest pass.
        return failed == 0 ? Done : Failed;
    }
};

} // namespace

std::unique_ptr<Command> makeCheckCommand() {
    return std::make_unique<CheckCommand>();
}

} // namespace velmora::cli
