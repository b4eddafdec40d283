// The desktop program: one instance per program folder, the splash picture,
// then the start-up work in the splash's timer and the main window.

#include "common/gui/dialoginteraction.h"
#include "startup/gui/mainwindow.h"
#include "startup/gui/programsetup.h"
#include "startup/gui/progresswindow.h"
#include "startup/gui/singleinstance.h"
#include "startup/gui/splashwindow.h"
#include "startup/gui/statusline.h"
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
    if (instance.askRunningInstance()) return 0;
    instance.listen();

    DialogInteraction interaction;
    session.interaction = &interaction;
    std::unique_ptr<MainWindow> mainWindow;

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
        QObject::connect(mainWindow.get(), &MainWindow::unloaded, [&mainWindow] {
            // Ending in the middle of a long command: its remaining steps
            // must not run on the closed connections.
            if (mainWindow->isBusy() || mainWindow->progressWindow()->isRunning()) std::exit(0);
            QCoreApplication::exit(0);
        });
        if (!mainWindow->load()) {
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
