// update: replaces the main program of its folder with a newer build and
// starts it again. Started by the main program without arguments.
#include "updater/updateinstaller.h"
#include "updater/updatewindow.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QNetworkProxyFactory>
#include <QScreen>

using namespace velmora::updater;

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    const QString folder = QCoreApplication::applicationDirPath();

    QFile skin(folder + QStringLiteral("/skin/velmora.qss"));
    if (skin.open(QIODevice::ReadOnly)) app.setStyleSheet(QString::fromUtf8(skin.readAll()));

    // An installed program is updated by its package; a build without a
    // release key trusts no build at all.
    const QByteArray publicKey = QByteArray::fromHex(VELMORA_UPDATE_PUBLIC_KEY);
    QString refusal;
    if (QFileInfo::exists(folder + QStringLiteral("/installed-template")))
        refusal = QStringLiteral("Velmora 是通过软件包安装的，请用系统的软件包管理器更新。");
    else if (publicKey.isEmpty())
        refusal = QStringLiteral("此版本没有更新密钥，不能自动更新，请从官方网站下载新版本。");
    if (!refusal.isEmpty()) {
        QMessageBox::information(nullptr, QStringLiteral("Velmora"), refusal);
        return 1;
    }

    UpdateInstaller installer(folder, publicKey);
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
