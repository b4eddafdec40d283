// velmora-cli: Velmora's commands without a window (velmora-cli --help).

#include "cli/command.h"

#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmora-cli"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    const int code = velmora::cli::runCli(QCoreApplication::arguments().mid(1), out, err, isatty(STDERR_FILENO));
    out.flush();
    err.flush();
    return code;
}
