// velmora-cli: Velmora's commands without a window (velmora-cli --help).

#include "cli/command.h"
#include "common/network.h"
#include "startup/installlayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// The core-only build (sanitizers) has no windows: its velmora-cli cannot log in.
#ifdef VELMORA_CLI_BROWSER
#include "backoffice/gui/webbrowser.h"
#include "collect/gui/webcollectionbrowser.h"

#include <QApplication>
using Application = QApplication;
#else
#include <QCoreApplication>
using Application = QCoreApplication;
#endif

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The options before the command name: the program folder and whether the
// diagnostics of the embedded browser are wanted on the terminal.
struct EarlyOptions {
    QString home;
    bool verbose = false;
};

// Read before the application starts, so that its first warnings are
// diverted as well.
EarlyOptions earlyOptions(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    EarlyOptions options;
    options.verbose = !qEnvironmentVariableIsEmpty("VELMORA_VERBOSE");
    for (qsizetype i = 0; i < arguments.size() && arguments.at(i).startsWith(u'-'); ++i) {
        if (arguments.at(i) == QLatin1StringView("--verbose")) options.verbose = true;
        if (arguments.at(i) == QLatin1StringView("--home") && i + 1 < arguments.size())
            options.home = arguments.at(++i);
        else if (arguments.at(i) == QLatin1StringView("--account"))
            ++i;
    }
    if (options.home.isEmpty()) options.home = qEnvironmentVariable("VELMORA_HOME");
    // Without either, the program folder is the one velmora-cli lies in, or
    // for an installed velmora-cli the user's own.
    if (options.home.isEmpty())
        options.home = velmora::programFolderOf(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath());
    return options;
}

// Sends whatever else writes to the standard error (Chromium's processes, Qt's
// own warnings) into velmora-cli.log of the program folder; the returned
// descriptor is the terminal's, for the command's own messages. -1 when the
// standard error is left as it is.
int divertDiagnostics(const QString& programFolder) {
    // A folder that is no program folder (no accounts file) is left untouched.
    if (!QFileInfo::exists(QDir(programFolder).filePath(QStringLiteral("data/sys.jpg")))) return -1;
    const QByteArray log = QFile::encodeName(QDir(programFolder).filePath(QStringLiteral("velmora-cli.log")));
    const int logFile = ::open(log.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (logFile < 0) return -1;
    const int terminal = ::dup(STDERR_FILENO);
    if (terminal < 0 || ::dup2(logFile, STDERR_FILENO) < 0) {
        if (terminal >= 0) ::close(terminal);
        ::close(logFile);
        return -1;
    }
    ::close(logFile);
    return terminal;
}

} // namespace

int main(int argc, char** argv) {
    // The back-office login runs the web view off-screen: no display is needed.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Chromium's own sandbox cannot start for root; it refuses to run then.
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    const bool errIsTerminal = isatty(STDERR_FILENO);
    const EarlyOptions early = earlyOptions(argc, argv);
    const int terminal = early.verbose ? -1 : divertDiagnostics(early.home);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    Application app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmora-cli"));
    QTextStream out(stdout);
    QFile errFile;
    if (terminal >= 0)
        errFile.open(terminal, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle);
    else
        errFile.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered);
    QTextStream err(&errFile);
    velmora::cli::BrowserFactory makeBrowser;
    velmora::cli::CollectionBrowserFactory makeCollectionBrowser;
#ifdef VELMORA_CLI_BROWSER
    makeBrowser = [](velmora::Network& network) -> std::unique_ptr<velmora::Browser> {
        return std::make_unique<velmora::WebBrowser>(network.cookieJar());
    };
    makeCollectionBrowser = [](velmora::Network& network) -> std::unique_ptr<velmora::CollectionBrowser> {
        return std::make_unique<velmora::WebCollectionBrowser>(network.cookieJar());
    };
#endif
    QTextStream in(stdin);
    const int code = velmora::cli::runCli(QCoreApplication::arguments().mid(1), out, err, errIsTerminal,
                                          makeBrowser, isatty(STDIN_FILENO) ? &in : nullptr, makeCollectionBrowser);
    out.flush();
    err.flush();
    return code;
}
