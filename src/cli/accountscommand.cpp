// velmora-cli accounts: the accounts of the program folder.

#include "cli/command.h"
#include "common/text.h"
#include "startup/session.h"
#include "startup/supportsettings.h"
#include "storage/files.h"
#include "storage/queries.h"

namespace velmora::cli {

namespace {

// Lists the accounts: it opens the accounts file of the chosen program folder and prints one line
// per active account.
class AccountsCommand : public Command {
public:
    QString name() const override { return QStringLiteral("accounts"); }
    QString description() const override {
        return QStringLiteral("Lists the accounts of the program folder and which one is the default.");
    }

protected:
    int run(CliContext& cx, const QCommandLineParser& parser) override {
        // The command takes no positional argument, so any argument is wrong usage (exit 2) and no
        // file is opened.
        if (!parser.positionalArguments().isEmpty()) return usageError(cx, QStringLiteral("no arguments expected"));
        // Without --home the session uses Session::defaultProgramFolder().
        Session session(cx.options.home.isEmpty() ? Session::defaultProgramFolder() : cx.options.home);
        loadSupportSettings(session);
        const QString file = session.path(QStringLiteral("data/sys.jpg"));
        // The accounts live in data/sys.jpg, opened with the session's database password after the
        // support settings are loaded; a file that will not open ends with Failed.
        if (!openDatabase(session.sysConn, file, session.dbPassword())) {
            cx.err << "velmora-cli: cannot open the accounts file " << file << '\n';
            return Failed;
        }
        RecordSet rs = activeAccounts(session.sysConn);
        if (!rs.isValid()) {
            cx.err << "velmora-cli: " << databaseReadFailure(session.sysConn) << '\n';
            return Failed;
        }
        cx.out << "acc\tdefault\n";
        // One tab-separated line per active account: its name with blanks trimmed, then yes when
        // isdefault is nonzero, else no.
        for (; !rs.atEnd(); rs.next())
            cx.out << trimBlanks(rs.text(QStringLiteral("acc"))) << '\t'
                   << (rs.number(QStringLiteral("isdefault")) ? "yes" : "no") << '\n';
        return Done;
    }
};

} // namespace

std::unique_ptr<Command> makeAccountsCommand() {
    return std::make_unique<AccountsCommand>();
}

} // namespace velmora::cli
