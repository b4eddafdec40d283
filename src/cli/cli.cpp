/*
 * Collects the command-line program's commands and dispatches an argument list to them. runCli
 * reads the global options that come before the command name into a CliContext, finds the command
 * by name, and passes it the remaining arguments. The general help lists each command with the
 * first sentence of its description. Each usage mistake found here prints the problem followed by
 * the general help on the error stream and returns WrongUsage.
 */
#include "cli/command.h"

namespace velmora::cli {

std::unique_ptr<Command> makeAccountsCommand();
std::unique_ptr<Command> makeProductsCommand();
std::unique_ptr<Command> makeFailuresCommand();
std::unique_ptr<Command> makeCollectCommand();
std::unique_ptr<Command> makeExportCommand();
std::unique_ptr<Command> makeImportCommand();
std::unique_ptr<Command> makeLoginCommand();
std::unique_ptr<Command> makeRefreshCategoriesCommand();
std::unique_ptr<Command> makeRefreshFreightCommand();
std::unique_ptr<Command> makeBatchCommand();
std::unique_ptr<Command> makeCheckCommand();
std::unique_ptr<Command> makeUploadCommand();
std::unique_ptr<Command> makeDownloadCommand();
std::unique_ptr<Command> makeRefreshStatusCommand();
std::unique_ptr<Command> makePricingCommand();
std::unique_ptr<Command> makeRepriceCommand();
std::unique_ptr<Command> makeSourcesCommand();
std::unique_ptr<Command> makePicturesCommand();

// This order is the order of the help listing; runCli also searches the list in this order.
std::vector<std::unique_ptr<Command>> allCommands() {
    std::vector<std::unique_ptr<Command>> commands;
    commands.push_back(makeAccountsCommand());
    commands.push_back(makeProductsCommand());
    commands.push_back(makeFailuresCommand());
    commands.push_back(makeCollectCommand());
    commands.push_back(makeExportCommand());
    commands.push_back(makeImportCommand());
    commands.push_back(makeBatchCommand());
    commands.push_back(makeLoginCommand());
    commands.push_back(makeRefreshCategoriesCommand());
    commands.push_back(makeRefreshFreightCommand());
    commands.push_back(makeCheckCommand());
    commands.push_back(makeUploadCommand());
    commands.push_back(makeDownloadCommand());
    commands.push_back(makeRefreshStatusCommand());
    commands.push_back(makePricingCommand());
    commands.push_back(makeRepriceCommand());
    commands.push_back(makeSourcesCommand());
    commands.push_back(makePicturesCommand());
    return commands;
}

namespace {

// The description up to the first full stop that ends a sentence (one before
// a blank or the end), so that "product.csv" stays whole.
QString firstSentence(const QString& description) {
    // Example: "Exports product.csv. Then..." has its first ". " right after csv, so left(end + 1)
    // keeps "Exports product.csv." with the inner dot untouched.
    const qsizetype end = description.indexOf(QLatin1StringView(". "));
    QString sentence = end < 0 ? description : description.left(end + 1);
    // A description with no ". " is kept whole and gains a final full stop if it lacks one.
    if (!sentence.endsWith(u'.')) sentence += u'.';
    return sentence;
}

QString generalHelp(const std::vector<std::unique_ptr<Command>>& commands) {
    QString text = QStringLiteral(
        "usage: velmora-cli [--home DIR] [--account NAME] [--yes|--no] COMMAND [ARGS...]\n"
        "\n"
        "Runs Velmora's commands without a window.\n"
        "\n"
        "Global options:\n"
        "  --home DIR      the program folder (default: VELMORA_HOME, or the folder of velmora-cli)\n"
        "  --account NAME  the account to work on (default: the default account)\n"
        "  --yes, --no     the answer to every yes/no or OK/cancel question; a command that\n"
        "                  would ask one is wrong usage without it and changes nothing\n"
        "  --verbose       the embedded browser's own diagnostics on the terminal (also with\n"
        "                  VELMORA_VERBOSE=1); otherwise they go to velmora-cli.log in the program folder\n"
        "  --help          this help; COMMAND --help tells about one command\n"
        "\n"
        "Commands:\n");
    for (const auto& command : commands) {
        // The name is padded to 18 columns; leftJustified does not cut a longer name, which then
        // pushes its sentence right.
        text += QStringLiteral("  ") + command->name().leftJustified(18) + u' ' +
                firstSentence(command->description()) + u'\n';
    }
    text += QStringLiteral("\nExit codes: 0 done, 1 failed or did nothing (with the reason), 2 wrong usage.\n");
    return text;
}

} // namespace

int runCli(const QStringList& arguments, QTextStream& out, QTextStream& err, bool terminal,
           BrowserFactory makeBrowser, QTextStream* in, CollectionBrowserFactory makeCollectionBrowser) {
    const auto commands = allCommands();
    // Options start empty and are filled by the loop below; the factories and the input stream are
    // moved in for the command to use.
    CliContext cx{out, err, {}, terminal, std::move(makeBrowser), in, std::move(makeCollectionBrowser)};
    qsizetype i = 0;
    // Shared exit for usage mistakes: it flushes err so the help appears before the process
    // returns.
    const auto wrong = [&](const QString& problem) {
        err << "velmora-cli: " << problem << "\n\n" << generalHelp(commands);
        err.flush();
        return int(WrongUsage);
    };
    // Global options are read only before the command name; the first argument not starting with
    // '-' ends the scan.
    for (; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        if (!arg.startsWith(u'-')) break;
        // Help prints on the standard output and returns Done, even when other options come before
        // it.
        if (arg == QLatin1StringView("--help") || arg == QLatin1StringView("-h")) {
            out << generalHelp(commands);
            return Done;
        }
        // Read by the program before it starts: the embedded browser's
        // diagnostics stay on the terminal instead of velmora-cli.log.
        if (arg == QLatin1StringView("--verbose")) continue;
        if (arg == QLatin1StringView("--yes") || arg == QLatin1StringView("--no")) {
            const bool yes = arg == QLatin1StringView("--yes");
            // Repeating the same answer is allowed; giving both --yes and --no is wrong usage.
            if (cx.options.yes && *cx.options.yes != yes) return wrong(QStringLiteral("--yes and --no together"));
            cx.options.yes = yes;
            continue;
        }
        if (arg == QLatin1StringView("--home") || arg == QLatin1StringView("--account")) {
            // The value must follow and be non-empty; it is taken with ++i whatever it looks like,
            // so "--home -x" uses "-x" as the folder.
            if (i + 1 >= arguments.size() || arguments.at(i + 1).isEmpty())
                return wrong(arg + QStringLiteral(" needs a value"));
            (arg == QLatin1StringView("--home") ? cx.options.home : cx.options.account) = arguments.at(++i);
            continue;
        }
        return wrong(QStringLiteral("unknown option ") + arg);
    }
    // Options alone, with no command after them, are wrong usage.
    if (i >= arguments.size()) return wrong(QStringLiteral("no command given"));
    const QString name = arguments.at(i);
    for (const auto& command : commands) {
        // The command receives only the arguments after its name and returns its own exit code.
        if (command->name() == name) return command->execute(cx, arguments.mid(i + 1));
    }
    // A name that matches no command is wrong usage.
    return wrong(QStringLiteral("unknown command ") + name);
}

} // namespace velmora::cli
