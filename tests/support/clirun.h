#pragma once

#include "cli/command.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

namespace velmora::test {

// One in-process run of velmora-cli: its exit code and what it printed.
struct CliRun {
    int code = -1;
    QString out;
    QString err;
};

inline CliRun runCliWith(const QStringList& arguments, cli::BrowserFactory makeBrowser = {}) {
    CliRun run;
    QTextStream out(&run.out);
    QTextStream err(&run.err);
    run.code = cli::runCli(arguments, out, err, false, std::move(makeBrowser));
    out.flush();
    err.flush();
    return run;
}

} // namespace velmora::test
