// update: replaces the main program of its folder with a newer build and
// starts it again. Started by the main program without arguments.
#include "updater/updateinstaller.h"
#include "updater/updatewindow.h"

#include <QApplication>
#include <QFile>
#include <QNetworkProxyFactory>
#include <QScreen>

using namespace velmora::updater;

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    const QString folder = QCoreApplication::applicationDirPath();

    QFile skin(folder + QStringLiteral("/skin/velmora.qss"));
    if (skin.open(QIODevice::ReadOnly)) app.setStyleSheet(QString::fromUtf8(skin.readAll()));

    UpdateInstaller installer(folder, QByteArray::fromHex(VELMORA_UPDATE_PUBLIC_KEY));
    UpdateWindow window(installer);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        window.move(area.x() + (area.width() - window.width()) / 2,
                    area.y() + (area.height() - window.height()) / 2);
    }
    QObject::connect(&window, &UpdateWindow::updateFinished, &app, &QCoreApplication::quit);
    window.show();
    return app.exec();
}
