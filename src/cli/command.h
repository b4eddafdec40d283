#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {
class Browser;
class CollectionBrowser;
class Network;
} // namespace velmora

namespace velmora::cli {

// Makes the embedded browser the back-office login drives (the program's
// off-screen web view; a scripted one in tests), sharing the network's cookies.
using BrowserFactory = std::function<std::unique_ptr<Browser>(Network&)>;
// Makes the browser collection reads product pages in (its own off-screen
// pages), seeded from the network's cookies.
using CollectionBrowserFactory = std::function<std::unique_ptr<CollectionBrowser>(Network&)>;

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
    BrowserFactory makeBrowser; // none: commands that log in fail
    QTextStream* in = nullptr;  // the person's input when at a terminal; none: no captcha
    CollectionBrowserFactory makeCollectionBrowser; // none: collecting in a browser fails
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
int runCli(const QStringList& arguments, QTextStream& out, QTextStream& err, bool terminal,
           BrowserFactory makeBrowser = {}, QTextStream* in = nullptr,
           CollectionBrowserFactory makeCollectionBrowser = {});

} // namespace velmora::cli
