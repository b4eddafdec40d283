// velmora-cli export / import: the product list's export and import commands.

#include "cli/cliinteraction.h"
#include "cli/sessioncommand.h"
#include "productlist/productexport.h"
#include "productlist/productimport.h"
#include "storage/queries.h"

namespace velmora::cli {

namespace {

// Resolves the product ids, either every product with --all or the ids given after FOLDER, and
// passes them to exportProductsTo. Interaction messages are held back until the exit code is
// known.
class ExportCommand : public SessionCommand {
public:
    QString name() const override { return QStringLiteral("export"); }
    QString description() const override {
        return QStringLiteral("Exports products of the account into FOLDER (product.csv, schema.ini and image/): "
                              "every product with --all, else the given ids.");
    }
    QString arguments() const override { return QStringLiteral("FOLDER (--all | ID...)"); }
    QList<QCommandLineOption> options() const override {
        return {QCommandLineOption(QStringLiteral("all"), QStringLiteral("Export every product of the account."))};
    }

protected:
    bool needsService(const GlobalOptions&) const override { return false; }
    int runWithSession(CliContext& cx, CommandContext& command, const QCommandLineParser& parser) override {
        const QStringList args = parser.positionalArguments();
        const bool all = parser.isSet(QStringLiteral("all"));
        if (args.isEmpty()) return usageError(cx, QStringLiteral("no folder given"));
        // Only FOLDER with --all, or FOLDER followed by ids without it, passes. For example, "out
        // 5 --all" and a bare "out" are both rejected.
        if (all == (args.size() > 1)) return usageError(cx, QStringLiteral("give --all or product ids, not both"));
        QList<qint64> ids;
        if (all) {
            ids = productIds(command.session.prodConn, ProductFilter());
        } else {
            for (const QString& arg : args.mid(1)) {
                bool ok = false;
                const qint64 id = arg.toLongLong(&ok);
                // Each id must parse as an integer of 1 or more; the first bad one ends the
                // command before any id is checked against the account.
                if (!ok || id < 1) return usageError(cx, QStringLiteral("not a product id: ") + arg);
                ids.append(id);
            }
            // Ids that parse are still checked against the account before anything is written to
            // FOLDER.
            if (!allProductsExist(cx, command.session, ids)) return Failed;
        }
        // The cast succeeds only when the interaction is a CliInteraction; otherwise messages are
        // neither held nor released here.
        auto* messages = dynamic_cast<CliInteraction*>(&command.interaction);
        if (messages) messages->holdMessages();
        const ExportResult result = exportProductsTo(command, args.first(), ids);
        const bool whole =
            result.done && result.exported > 0 && result.failed == 0 && result.pictureFailures.isEmpty();
        const int code = whole ? Done : Failed;
        // A failure is told on the error output.
        if (messages) messages->releaseMessages(code != Done);
        return code;
    }
};

class ImportCommand : public SessionCommand {
public:
    QString name() const override { return QStringLiteral("import"); }
    QString description() const override {
        return QStringLiteral("Imports the products of an exported product.csv (pictures from the image/ folder "
                              "beside it) into the account.");
    }
    QString arguments() const override { return QStringLiteral("FILE"); }

protected:
    bool needsService(const GlobalOptions&) const override { return false; }
    int runWithSession(CliContext& cx, CommandContext& command, const QCommandLineParser& parser) override {
        const QStringList args = parser.positionalArguments();
        // Exactly one positional argument, the CSV file, is accepted; none or more than one is a
        // usage error.
        if (args.size() != 1) return usageError(cx, QStringLiteral("give the product.csv to import"));
        // Each committed group is told at once, so that what an interrupted
        // import saved is known.
        auto* messages = dynamic_cast<CliInteraction*>(&command.interaction);
        if (messages) messages->holdMessages();
        const ImportResult result =
            importProductsFrom(command, args.first(), [&cx](int rowsDone, int rowsTotal) {
                cx.out << "committed " << rowsDone << " of " << rowsTotal << " rows\n";
                cx.out.flush();
            });
        // Any skipped row, or an import that brought in no product, exits Failed even when other
        // rows were imported.
        const int code = result.done && result.imported > 0 && result.skipped == 0 ? Done : Failed;
        if (messages) messages->releaseMessages(code != Done);
        return code;
    }
};

} // namespace

std::unique_ptr<Command> makeExportCommand() {
    return std::make_unique<ExportCommand>();
}

std::unique_ptr<Command> makeImportCommand() {
    return std::make_unique<ImportCommand>();
}

} // namespace velmora::cli
