/*
 * Parses one command's own arguments with QCommandLineParser and answers -h/--help, or else hands
 * the parser to the command's run(). Before parsing, negative numbers such as "-5" are moved
 * behind "--", so they are read as positional values instead of unknown options. helpText builds
 * the usage text from the command's name, arguments, description and options, and usageError
 * prints a problem followed by that help.
 */
#include "cli/command.h"

#include <algorithm>

namespace velmora::cli {

namespace {

// "-5", "-0.5": a value, never an option.
bool isNegativeNumber(const QString& argument) {
    // A lone "-" or anything that does not start with '-' is never treated as a negative number.
    if (argument.size() < 2 || !argument.startsWith(u'-')) return false;
    bool number = false;
    argument.toDouble(&number);
    return number;
}

// The arguments with the positional ones from the first negative number on
// moved behind "--", in their order, so that the parser takes the number
// as a value; options (and the value an option takes) stay before it.
QStringList numbersAsValues(const QStringList& arguments, const QList<QCommandLineOption>& options) {
    const auto first = std::find_if(arguments.cbegin(), arguments.cend(), isNegativeNumber);
    // The list comes back unchanged when it holds no negative number, or already holds a "--" the
    // user placed.
    if (first == arguments.cend() || arguments.contains(QStringLiteral("--"))) return arguments;
    QStringList valued; // options that take a value
    for (const QCommandLineOption& option : options)
        if (!option.valueName().isEmpty()) valued += option.names();
    QStringList before(arguments.cbegin(), first);
    QStringList positional;
    // Example: "fit -5 --size 100 7" becomes "fit --size 100 -- -5 7". Positional arguments before
    // the first number stay in front, and options and their values are kept before "--".
    for (auto it = first; it != arguments.cend(); ++it) {
        const QString& argument = *it;
        if (isNegativeNumber(argument) || !argument.startsWith(u'-')) {
            positional.append(argument);
            continue;
        }
        before.append(argument);
        const QString name = argument.mid(argument.startsWith(QStringLiteral("--")) ? 2 : 1);
        // The value that follows an option taking one stays with it; without this step, "100" in
        // "--size 100" would be moved behind "--" as a positional argument.
        if (valued.contains(name) && std::next(it) != arguments.cend()) before.append(*++it);
    }
    return before + QStringList{QStringLiteral("--")} + positional;
}

} // namespace

int Command::execute(CliContext& cx, const QStringList& arguments) {
    QCommandLineParser parser;
    // Single-dash words such as "-help" are read as long options, not as a cluster of one-letter
    // flags.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help."));
    parser.addOption(help);
    parser.addOptions(options());
    // QCommandLineParser::parse skips the first entry as the program name, so the command's name
    // is put in that slot.
    if (!parser.parse(QStringList{name()} + numbersAsValues(arguments, options())))
        return usageError(cx, parser.errorText());
    if (parser.isSet(help)) {
        cx.out << helpText();
        return Done;
    }
    return run(cx, parser);
}

QString Command::helpText() const {
    const QList<QCommandLineOption> options = this->options();
    QString text = QStringLiteral("usage: velmora-cli [global options] ") + name();
    if (!options.isEmpty()) text += QStringLiteral(" [options]");
    if (!arguments().isEmpty()) text += u' ' + arguments();
    text += QStringLiteral("\n\n") + description() + u'\n';
    if (!options.isEmpty()) {
        text += QStringLiteral("\nOptions:\n");
        for (const QCommandLineOption& option : options) {
            QString names = QStringLiteral("--") + option.names().join(QStringLiteral(", --"));
            if (!option.valueName().isEmpty()) names += u' ' + option.valueName();
            // Option names are padded to 24 columns so the descriptions line up; longer names push
            // their description further right.
            text += QStringLiteral("  ") + names.leftJustified(24) + u' ' + option.description() + u'\n';
        }
    }
    return text;
}

int Command::usageError(CliContext& cx, const QString& problem) const {
    cx.err << "velmora-cli " << name() << ": " << problem << "\n\n" << helpText();
    cx.err.flush();
    return WrongUsage;
}

} // namespace velmora::cli
