// velmora-cli: Velmora's commands without a window (velmora-cli --help).

#include "cli/command.h"
#include "common/network.h"

// The core-only build (sanitizers) has no windows: its velmora-cli cannot log in.
#ifdef VELMORA_CLI_BROWSER
#include "backoffice/gui/webbrowser.h"

#include <QApplication>
using Application = QApplication;
#else
#include <QCoreApplication>
using Application = QCoreApplication;
#endif

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    // The back-office login runs the web view off-screen: no display is needed.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Chromium's own sandbox cannot start for root; it refuses to run then.
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    Application app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmora-cli"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    velmora::cli::BrowserFactory makeBrowser;
#ifdef VELMORA_CLI_BROWSER
    makeBrowser = [](velmora::Network& network) -> std::unique_ptr<velmora::Browser> {
        return std::make_unique<velmora::WebBrowser>(network.cookieJar());
    };
#endif
    QTextStream in(stdin);
    const int code = velmora::cli::runCli(QCoreApplication::arguments().mid(1), out, err, isatty(STDERR_FILENO),
                                          makeBrowser, isatty(STDIN_FILENO) ? &in : nullptr);
    out.flush();
    err.flush();
    return code;
}
