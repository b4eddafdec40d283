/*
 * Runs a command against a program folder. run checks the command's question against --yes/--no,
 * opens the accounts file, picks the account named by --account, by the command's own argument or
 * by default, switches to it and opens the shared data file; each failure names the file and ends
 * as Failed. When the command needs configuration it loads the documents, falling back to the last
 * loaded ones for commands that need no outside service, then calls refreshBasedic. It then puts a
 * terminal interaction, a NoGrid and, when asked for and available, a browser into the session and
 * calls runWithSession inside runCommand, closing the connections afterwards. chosenProducts and
 * allProductsExist give commands one way to take product ids from --all or from their arguments.
 */
#include "cli/sessioncommand.h"

#include "accounts/accounts.h"
#include "backoffice/browser.h"
#include "productlist/productlist.h"
#include "startup/accountselection.h"
#include "startup/configuration.h"
#include "startup/connections.h"
#include "startup/settings.h"
#include "startup/supportsettings.h"
#include "storage/files.h"
#include "storage/queries.h"

namespace velmora::cli {

namespace {

// The named account as the accounts file spells it, with its password; the
// default account when no name is given. An accounts table that cannot be
// read gives a choice that says why.
std::optional<AccountChoice> chooseAccount(Session& session, const QString& name) {
    // With no name, selectAccount decides the default account.
    if (name.isEmpty()) return selectAccount(session.sysConn);
    AccountChoice unreadable;
    const QList<AccountRow> rows = loadAccounts(session.sysConn, &unreadable.failure);
    // A non-empty failure is returned as a choice carrying the reason, kept apart from nullopt,
    // which means no such account.
    if (!unreadable.failure.isEmpty()) return unreadable;
    for (const AccountRow& row : rows) {
        // Matched without regard to case but returned as stored, so --account SHOP opens the
        // account stored as shop.
        if (row.name.compare(name, Qt::CaseInsensitive) == 0) return AccountChoice{row.name, row.password, false, QString()};
    }
    // The placeholder account has files but no row of its own.
    if (name.compare(QLatin1StringView("test"), Qt::CaseInsensitive) == 0)
        return AccountChoice{QStringLiteral("test"), QString(), false, QString()};
    // run reports this as "no account named" with the name given.
    return std::nullopt;
}

} // namespace

bool SessionCommand::allProductsExist(CliContext& cx, Session& session, const QList<qint64>& ids) {
    // Every id is checked so that each missing one is named in a single run; the loop does not
    // stop at the first.
    bool all = true;
    for (qint64 id : ids) {
        if (productById(session.prodConn, id).count() > 0) continue;
        cx.err << "velmora-cli: no product " << id << " in account " << session.curAccount << '\n';
        all = false;
    }
    return all;
}

std::optional<QList<qint64>> SessionCommand::chosenProducts(CliContext& cx, Session& session, bool all,
                                                            const QStringList& args, int& code) const {
    // Every usage error below leaves WrongUsage; the code becomes Failed only once all ids are
    // read.
    code = WrongUsage;
    // True for both forms that are wrong: --all with ids (true == true) and neither (false ==
    // false).
    if (all == !args.isEmpty()) {
        usageError(cx, QStringLiteral("give --all or product ids, not both"));
        return std::nullopt;
    }
    // With --all the ids come from an empty filter and are not checked again; the caller reads
    // code only when nothing is returned.
    if (all) return productIds(session.prodConn, ProductFilter());
    QList<qint64> ids;
    for (const QString& arg : args) {
        bool ok = false;
        const qint64 id = arg.toLongLong(&ok);
        // Zero, negative and non-numeric ids are refused; repeated ids are kept as given.
        if (!ok || id < 1) {
            usageError(cx, QStringLiteral("not a product id: ") + arg);
            return std::nullopt;
        }
        ids.append(id);
    }
    code = Failed;
    if (!allProductsExist(cx, session, ids)) return std::nullopt;
    return ids;
}

int SessionCommand::run(CliContext& cx, const QCommandLineParser& parser) {
    // Checked before any file is opened, so a missing answer changes nothing. cx.options.yes holds
    // a value after --yes or --no; only when neither is given does the test pass.
    const QString asked = question(parser);
    if (!asked.isEmpty() && !cx.options.yes)
        return usageError(cx, asked + QStringLiteral(": give --yes or --no"));
    // The program folder is --home, or the default one when --home is empty.
    Session session(cx.options.home.isEmpty() ? Session::defaultProgramFolder() : cx.options.home);
    loadSupportSettings(session);
    if (!openDatabase(session.sysConn, session.path(QStringLiteral("data/sys.jpg")), session.dbPassword())) {
        cx.err << "velmora-cli: cannot open the accounts file " << session.path(QStringLiteral("data/sys.jpg"))
               << '\n';
        return Failed;
    }
    // --account takes precedence over the command's own argument.
    const QString named = cx.options.account.isEmpty() ? accountArgument(parser) : cx.options.account;
    const std::optional<AccountChoice> account = chooseAccount(session, named);
    if (!account) {
        cx.err << "velmora-cli: no account named " << named << '\n';
        return Failed;
    }
    if (!account->failure.isEmpty()) {
        cx.err << "velmora-cli: " << account->failure << '\n';
        return Failed;
    }
    session.curAccount = account->account;
    session.curPassword = account->password;
    // A file that cannot be opened is named with the reason; it is never
    // taken for an empty one.
    const auto failed = [&](const Database& db, const QString& relative) {
        cx.err << "velmora-cli: cannot open " << session.path(relative) << ": " << db.lastError() << '\n';
        return int(Failed);
    };
    const QString accountFolder = QStringLiteral("data/") + session.curAccount + u'/';
    // A product file from before the grid's indexes gets them now, with progress.
    TerminalProgress progress(cx.err, cx.terminal);
    session.progress = &progress;
    // On failure the product file is blamed when its connection is not open, otherwise the picture
    // file.
    if (!switchAccount(session, session.curAccount)) {
        if (!session.prodConn.isOpen()) return failed(session.prodConn, accountFolder + QStringLiteral("product.jpg"));
        return failed(session.picConn, accountFolder + QStringLiteral("pic.jpg"));
    }
    if (!openDatabase(session.dataConn, session.path(QStringLiteral("data/data.jpg")), session.dbPassword()))
        return failed(session.dataConn, QStringLiteral("data/data.jpg"));

    if (needsConfiguration()) {
        ConfigurationResult configuration = loadConfiguration(session.network, session.settings,
                                                               session.curAccount, session.programFolder, 0);
        // local means the command needs no outside service.
        const bool local = !needsService(cx.options);
        if (!configuration.ok && local) {
            // Only a local command falls back to the configuration last loaded, and it says so on
            // stderr.
            configuration = loadLastConfiguration(session.settings, session.curAccount, session.programFolder, 0);
            if (configuration.ok)
                cx.err << "velmora-cli: the configuration service cannot be reached; working from the "
                          "configuration last loaded\n";
        }
        if (!configuration.ok) {
            // An empty error is replaced by configurationFailureMessage so a reason is always
            // printed.
            const QString reason = configuration.error.isEmpty()
                                       ? QString::fromUtf16(configurationFailureMessage)
                                       : configuration.error;
            // No configuration address means the documents come from the config folder; otherwise
            // the message says whether a local command found nothing loaded before or the command
            // needs the outside services.
            if (session.settings.value(Settings::configurationAddress).isEmpty())
                cx.err << "velmora-cli: cannot read the configuration documents in "
                       << session.path(QStringLiteral("config")) << ": " << reason << '\n';
            else if (local)
                cx.err << "velmora-cli: the configuration service cannot be reached and no configuration was "
                          "loaded before: "
                       << reason << '\n';
            else
                cx.err << "velmora-cli: " << name()
                       << " needs the outside services, but the configuration service cannot be reached: " << reason
                       << '\n';
            return Failed;
        }
        session.setDocuments(std::move(configuration.documents));
        // The documents are set on the session before refreshBasedic runs.
        ProductList(session).refreshBasedic();
    }

    CliInteraction interaction(cx.out, cx.err);
    // --yes or --no answers the questions asked during the command; the input stream is used
    // otherwise.
    interaction.setAnswer(cx.options.yes);
    interaction.setInput(cx.in);
    NoGrid grid;
    session.interaction = &interaction;
    session.grid = &grid;
    std::unique_ptr<Browser> browser;
    // A browser is made only when the command needs one and the context can make one; otherwise
    // the session keeps no browser.
    if (needsBrowser(cx.options) && cx.makeBrowser) {
        browser = cx.makeBrowser(session.network);
        session.browser = browser.get();
    }

    int code = Failed;
    // runCommand returning false ends as Failed whatever code the command set.
    if (!runCommand(session, [&](CommandContext& command) { code = runWithSession(cx, command, parser); }))
        return Failed;
    cx.out.flush();
    closeConnections(session);
    // browser is destroyed when run returns, before session; the session's pointer is cleared
    // first so it never points at a freed browser.
    session.browser = nullptr;
    // A command that reported Done but left a question unanswered ends as Failed; other codes are
    // returned as they are.
    return code == Done && interaction.unanswered() ? Failed : code;
}

} // namespace velmora::cli
