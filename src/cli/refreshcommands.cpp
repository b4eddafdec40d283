// velmora-cli refresh-categories | refresh-freight: the update-data menu's
// commands, logging in through the off-screen browser first.

#include "backoffice/caterefresh.h"
#include "backoffice/freight.h"
#include "backoffice/login.h"
#include "cli/sessioncommand.h"

namespace velmora::cli {

namespace {

// Both commands here take no arguments and hand the whole work to the back-office update they
// call, with default login waits; the outcome picks Done or Failed.
class RefreshCategoriesCommand : public SessionCommand {
public:
    QString name() const override { return QStringLiteral("refresh-categories"); }
    QString description() const override {
        return QStringLiteral("Reads the back office's category tree and every leaf's attributes into the shared "
                              "data (asks first: answer with --yes). Takes long on the real back office.");
    }

protected:
    // Always asks for the off-screen browser, which the session gets only when the context can
    // make one.
    bool needsBrowser(const GlobalOptions&) const override { return true; }
    // A non-empty question means the command is wrong usage unless --yes or --no is given, checked
    // before any file opens.
    QString question(const QCommandLineParser&) const override {
        return QStringLiteral("refresh-categories asks to confirm the long update");
    }
    int runWithSession(CliContext& cx, CommandContext& command, const QCommandLineParser& parser) override {
        if (!parser.positionalArguments().isEmpty()) return usageError(cx, QStringLiteral("too many arguments"));
        // The update reports its own progress and failures; only its true or false reaches the
        // exit code.
        return updateCategories(command, LoginWaits()) ? Done : Failed;
    }
};

class RefreshFreightCommand : public SessionCommand {
public:
    QString name() const override { return QStringLiteral("refresh-freight"); }
    QString description() const override {
        return QStringLiteral("Reads the selling units, the account's product groups and freight templates from "
                              "the back office.");
    }

protected:
    // Like refresh-categories it needs the browser, but it asks no question, so it runs without
    // --yes.
    bool needsBrowser(const GlobalOptions&) const override { return true; }
    int runWithSession(CliContext& cx, CommandContext& command, const QCommandLineParser& parser) override {
        if (!parser.positionalArguments().isEmpty()) return usageError(cx, QStringLiteral("too many arguments"));
        // Reads the units, groups and templates through the logged-in browser; false ends as
        // Failed.
        return updateFreightAndGroups(command, LoginWaits()) ? Done : Failed;
    }
};

} // namespace

std::unique_ptr<Command> makeRefreshCategoriesCommand() {
    return std::make_unique<RefreshCategoriesCommand>();
}

std::unique_ptr<Command> makeRefreshFreightCommand() {
    return std::make_unique<RefreshFreightCommand>();
}

} // namespace velmora::cli
