#pragma once

#include "cli/cliinteraction.h"
#include "cli/command.h"
#include "cli/terminalprogress.h"
#include "startup/command.h"
#include "startup/session.h"

#include <memory>
#include <optional>

namespace velmora::cli {

// A command that works on a program folder: it opens the accounts file, the
// chosen (or default) account's files and the shared data, and, when it
// needs them, the configuration documents and the option caches, then runs
// with a CommandContext like the window's commands do. A command that asked
// a question no option answered ends as failed.
class SessionCommand : public Command {
protected:
    int run(CliContext& cx, const QCommandLineParser& parser) final;
    virtual int runWithSession(CliContext& cx, CommandContext& command, const QCommandLineParser& parser) = 0;
    // Names every id the account has no product for; false when there was
    // one, so that the command stops before it changes anything.
    static bool allProductsExist(CliContext& cx, Session& session, const QList<qint64>& ids);
    // Every product of the account with --all, else the ids given (each
    // one the account has). Nothing when they are wrong: code is then
    // WrongUsage (after the usage error) or Failed (ids named).
    std::optional<QList<qint64>> chosenProducts(CliContext& cx, Session& session, bool all,
                                                const QStringList& args, int& code) const;
    // An account named by the command's own arguments, used when --account
    // names none.
    virtual QString accountArgument(const QCommandLineParser& parser) const {
        Q_UNUSED(parser);
        return QString();
    }
    // Whether the configuration documents and caches are loaded first.
    virtual bool needsConfiguration() const { return true; }
    // Whether the command talks to an outside service. One that does not
    // runs from the configuration last loaded when the configuration service
    // cannot be reached.
    virtual bool needsService(const GlobalOptions& options) const {
        Q_UNUSED(options);
        return true;
    }
    // The yes/no question the command will ask with these arguments; empty
    // when it asks none. Without --yes or --no such a command is wrong usage
    // and stops before it changes anything.
    virtual QString question(const QCommandLineParser& parser) const {
        Q_UNUSED(parser);
        return QString();
    }
    // Whether the command logs in to the back office (it gets a browser).
    virtual bool needsBrowser(const GlobalOptions& options) const {
        Q_UNUSED(options);
        return false;
    }
};

} // namespace velmora::cli
