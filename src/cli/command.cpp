#include "cli/command.h"

namespace velmora::cli {

int Command::execute(CliContext& cx, const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help."));
    parser.addOption(help);
    parser.addOptions(options());
    if (!parser.parse(QStringList{name()} + arguments)) return usageError(cx, parser.errorText());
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
