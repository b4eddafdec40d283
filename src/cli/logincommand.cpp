// velmora-cli login: logs the account in to the seller back office through
// the off-screen browser, unless it is logged in already.

#include "backoffice/login.h"
#include "cli/sessioncommand.h"

namespace velmora::cli {

namespace {

class LoginCommand : public SessionCommand {
public:
    QString name() const override { return QStringLiteral("login"); }
    QString description() const override {
        return QStringLiteral("Logs the account in to the seller back office (the login page runs in an "
                              "off-screen browser). Done when the back office names the account.");
    }

protected:
    bool needsBrowser(const GlobalOptions&) const override { return true; }

    int runWithSession(CliContext& cx, CommandContext& command, const QCommandLineParser& parser) override {
        if (!parser.positionalArguments().isEmpty()) return usageError(cx, QStringLiteral("too many arguments"));
        if (!ensureLogin(command)) return Failed;
        cx.out << "logged in: " << command.session.curAccount << '\n';
        return Done;
    }
};

} // namespace

std::unique_ptr<Command> makeLoginCommand() {
    return std::make_unique<LoginCommand>();
}

} // namespace velmora::cli
