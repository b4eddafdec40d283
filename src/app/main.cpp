// The desktop program: one instance per program folder, the splash picture,
// then the start-up work in the splash's timer and the main window.

#include "app/gui/mainwindow.h"
#include "app/gui/programsetup.h"
#include "app/gui/singleinstance.h"
#include "app/gui/splashwindow.h"
#include "app/gui/statusline.h"
#include "backoffice/gui/captchawindow.h"
#include "common/gui/dialoginteraction.h"
#include "startup/gui/progresswindow.h"
#include "startup/installlayout.h"
#include "startup/session.h"
#include "startup/supportsettings.h"
#include "startup/updatecheck.h"

#include <QApplication>
#include <QTimer>

#include <cstdlib>
#include <memory>

using namespace velmora;

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    setUpProgram(app);

    Session session;
    SingleInstance instance(session.programFolder);
    if (instance.claim() == SingleInstance::Start::Forwarded) return 0;

    DialogInteraction interaction;
    interaction.setCaptchaPrompt(captchaWindowPrompt(nullptr));
    session.interaction = &interaction;
    std::unique_ptr<MainWindow> mainWindow;
    bool loading = false; // the main window is being loaded

    QObject::connect(&instance, &SingleInstance::activationRequested, [&mainWindow] {
        if (mainWindow) mainWindow->bringForward();
    });

    SplashWindow splash;
    QObject::connect(&splash, &SplashWindow::timerFired, [&] {
        loadSupportSettings(session);
        // An installed program is updated by its package, not by the updater.
        const bool installed = isInstalledTemplate(QCoreApplication::applicationDirPath());
        if (!installed && checkForUpdate(session.network, session.settings, session.programFolder) == UpdateCheck::HandOver) {
            QCoreApplication::exit(0);
            return;
        }
        mainWindow = std::make_unique<MainWindow>(session);
        // Until the main window shows, messages belong to the splash, which
        // stays on top and would hide a message of its own.
        interaction.setParent(&splash);
        QObject::connect(mainWindow.get(), &MainWindow::unloading, &instance, &SingleInstance::stopAnswering);
        // A long first open of a large product file shows its progress, which
        // the splash, always on top, would cover.
        QObject::connect(mainWindow->progressWindow(), &ProgressWindow::started, &splash, &QWidget::hide);
        QObject::connect(mainWindow.get(), &MainWindow::unloaded, [&mainWindow, &loading] {
            // Ending in the middle of a long command (or of the first open
            // of a large file): its remaining steps must not run on the
            // closed connections.
            if (loading || mainWindow->isBusy() || mainWindow->progressWindow()->isRunning()) std::exit(0);
            QCoreApplication::exit(0);
        });
        loading = true;
        const bool loaded = mainWindow->load();
        loading = false;
        if (!loaded) {
            splash.close();
            return;
        }
        interaction.setParent(mainWindow.get());
        mainWindow->showLoaded();
        splash.close();
    });
    // Shown from the running event loop: a splash shown before it processes
    // events at once, its timer would run the start-up there, and an end of
    // the program asked for then would be lost.
    QTimer::singleShot(0, &splash, [&] {
        splash.setUp(session.path(QStringLiteral("skin/init.jpg")));
        splash.show();
    });

    return app.exec();
}
