#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <memory>
#include <optional>
#include <vector>

namespace velmora::cli {

class CliInteraction;
class TerminalProgress;

enum ExitCode { Done = 0, Failed = 1, WrongUsage = 2 };

// What the options before the command name chose.
struct GlobalOptions {
    QString home;            // program folder; empty: VELMORA_HOME or the program's own
    QString account;         // empty: the default account
    std::optional<bool> yes; // --yes / --no
};

// The streams and options a command runs with.
struct CliContext {
    QTextStream& out;
    QTextStream& err;
    GlobalOptions options;
    bool terminal = false; // err is a terminal: progress is drawn as a bar
};

// One command of velmora-cli: its name, what it does, its own options and
// arguments. run() returns the exit code.
class Command {
public:
    virtual ~Command() = default;

    virtual QString name() const = 0;
    virtual QString description() const = 0;
    // The arguments after the options, for the usage line ("[PAGE]").
    virtual QString arguments() const { return QString(); }
    virtual QList<QCommandLineOption> options() const { return {}; }

    // Parses the command's own arguments and runs it.
    int execute(CliContext& cx, const QStringList& arguments);

    QString helpText() const;

protected:
    virtual int run(CliContext& cx, const QCommandLineParser& parser) = 0;
    // Reports wrong usage with the command's help; returns WrongUsage.
    int usageError(CliContext& cx, const QString& problem) const;
};

// Every command, in the order --help lists them.
std::vector<std::unique_ptr<Command>> allCommands();

// The whole command line after the program name.
int runCli(const QStringList& arguments, QTextStream& out, QTextStream& err, bool terminal);

} // namespace velmora::cli
