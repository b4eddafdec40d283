/*
 * Tests the updater's window: the status line for each status code, the bar's percentages, the
 * fixed layout, closing before the start, a full update, the view halfway through a download, and
 * the refusal of a tampered build. Each test builds an UpdateInstaller over a temporary folder
 * whose start callback records the path it is given instead of launching anything, then hands the
 * installer to an UpdateWindow. Tests that download start a sandbox server, give it a build signed
 * with the test secret key, and give the installer the matching public key. The window starts the
 * installer only after its start delay, so these tests wait on timers and signals.
 */
#include "../signing.h"
#include "sandbox/sandbox.h"
#include "support/screenshot.h"
#include "updater/updateinstaller.h"
#include "updater/updatewindow.h"

#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace velmora::updater;

namespace {

// A program folder whose address file points the updater at the server, with
// an old main program in place.
bool prepareFolder(const QTemporaryDir& folder, const sandbox::Sandbox& server,
                   const QByteArray& oldProgram) {
    // The address file carries the server address of the build, which the installer reads when it
    // runs.
    QFile source(folder.filePath(QString(UpdateInstaller::addressFileName)));
    QFile program(folder.filePath(QString(UpdateInstaller::programName)));
    // Fails as soon as any open or write fails. The old program must be written in full, so that a
    // later byte comparison can tell whether it was kept or replaced.
    return source.open(QIODevice::WriteOnly) &&
           source.write((server.baseUrl() + QStringLiteral("/soft/vlm.jpg")).toUtf8()) > 0 &&
           program.open(QIODevice::WriteOnly) && program.write(oldProgram) == oldProgram.size();
}

// Gives an empty array when the file cannot be read, so a comparison against a build fails instead
// of the test stopping.
QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestUpdateWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Codes 1 to 9 each have their own text; the row named "other" checks 0, which is none of them
    // and gets the aborted text.
    void statusTexts_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("1") << 1 << QStringLiteral("状态： 连接服务器...");
        QTest::newRow("2") << 2 << QStringLiteral("状态： 发送请求...");
        QTest::newRow("3") << 3 << QStringLiteral("状态： 获取远程文件信息...");
        QTest::newRow("4") << 4 << QStringLiteral("状态： 正在下载数据...");
        QTest::newRow("5") << 5 << QStringLiteral("状态： 停止下载");
        QTest::newRow("6") << 6 << QStringLiteral("状态： 下载完成");
        QTest::newRow("7") << 7 << QStringLiteral("状态： 连接服务器失败");
        QTest::newRow("8") << 8 << QStringLiteral("状态： 发送请求失败");
        QTest::newRow("9") << 9 << QStringLiteral("状态： 连接服务器");
        QTest::newRow("other") << 0 << QStringLiteral("状态： 下载被中止");
    }
    void statusTexts() {
        QFETCH(int, status);
        QFETCH(QString, text);
        QTemporaryDir folder;
        // An empty key is enough here: showStatus is called directly and nothing is downloaded.
        UpdateInstaller installer(folder.path(), QByteArray(), [](const QString&) { return true; });
        UpdateWindow window(installer);
        window.showStatus(status);
        QCOMPARE(window.statusLabel()->text(), text);
    }

    void progress_data() {
        QTest::addColumn<qint64>("downloaded");
        QTest::addColumn<qint64>("fileSize");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        // Bar value and text are the rounded share: 512 of 2000 is 25.6 %, shown as 26 and "26.0
        // %"; 1024 gives 51.2 → 51; 1536 gives 76.8 → 77. A size of 0 gives 0 rather than a
        // division, and 3000 of 2000 is held at 100.
        QTest::newRow("first of four chunks")
            << qint64(512) << qint64(2000) << 26 << QStringLiteral("26.0 %");
        QTest::newRow("second") << qint64(1024) << qint64(2000) << 51 << QStringLiteral("51.0 %");
        QTest::newRow("third") << qint64(1536) << qint64(2000) << 77 << QStringLiteral("77.0 %");
        QTest::newRow("last") << qint64(2000) << qint64(2000) << 100 << QStringLiteral("100.0 %");
        QTest::newRow("no size") << qint64(1000) << qint64(0) << 0 << QStringLiteral("0.0 %");
        QTest::newRow("more than announced")
            << qint64(3000) << qint64(2000) << 100 << QStringLiteral("100.0 %");
    }
    void progress() {
        QFETCH(qint64, downloaded);
        QFETCH(qint64, fileSize);
        QFETCH(int, value);
        QFETCH(QString, text);
        QTemporaryDir folder;
        UpdateInstaller installer(folder.path(), QByteArray(), [](const QString&) { return true; });
        UpdateWindow window(installer);
        // Only the downloaded count and the file size vary; the first and last arguments stay the
        // same in every row.
        window.showProgress(QString(), downloaded, fileSize, 1025);
        QCOMPARE(window.progressBar()->value(), value);
        QCOMPARE(window.progressBar()->text(), text);
    }

    void layout() {
        QTemporaryDir folder;
        UpdateInstaller installer(folder.path(), QByteArray(), [](const QString&) { return true; });
        UpdateWindow window(installer);
        QCOMPARE(window.windowTitle(), QStringLiteral("检测到新的版本，正在升级中，请稍候…"));
        // At 15 twips per pixel, 7512 twips is 500.8 and 1536 twips is 102.4, rounded to 501 and
        // 102 pixels.
        QCOMPARE(window.size(), QSize(501, 102)); // 7512 x 1536 twips
        QCOMPARE(window.progressBar()->geometry(), QRect(16, 24, 465, 33));
        QCOMPARE(window.progressBar()->text(), QStringLiteral("0.0 %"));
        QCOMPARE(window.statusLabel()->pos(), QPoint(16, 72));
    }

    void closingBeforeTheStartEndsAtOnce() {
        QTemporaryDir folder;
        QStringList started;
        UpdateInstaller installer(folder.path(), QByteArray(), [&](const QString& path) {
            started.append(path);
            return true;
        });
        UpdateWindow window(installer);
        QSignalSpy finished(&window, &UpdateWindow::updateFinished);
        window.show();
        window.close();
        // Closing before the start ends the window at once. Waiting past the start delay then
        // checks that the delayed start never fires: there is still one finish, no program is
        // started and no status was shown.
        QCOMPARE(finished.count(), 1);
        QTest::qWait(UpdateWindow::startDelayMs + 500);
        QCOMPARE(finished.count(), 1);
        QVERIFY(started.isEmpty());
        QVERIFY(window.statusLabel()->text().isEmpty()); // no download began
    }

    // Three seconds after the start the update runs against the server and
    // the window shows its end; the main program is started.
    void runsAfterThreeSeconds() {
        sandbox::Sandbox server;
        QVERIFY(server.start());
        const QByteArray build(3000, 'x');
        server.setBuild(build);
        server.setBuildSignature(test::sign(build, test::testSecretKey()));
        QTemporaryDir folder;
        {
            QFile source(folder.filePath(QString(UpdateInstaller::addressFileName)));
            QVERIFY(source.open(QIODevice::WriteOnly));
            // Only the address file is written here, with no old program, so the installed file
            // can only come from the download.
            source.write((server.baseUrl() + QStringLiteral("/soft/vlm.jpg")).toUtf8());
        }
        QStringList started;
        UpdateInstaller installer(folder.path(), test::publicKeyOf(test::testSecretKey()),
                                  [&](const QString& path) {
                                      started.append(path);
                                      return true;
                                  });
        UpdateWindow window(installer);
        QSignalSpy finished(&window, &UpdateWindow::updateFinished);
        window.show();
        // 2500 ms is still inside the three-second delay, so no finish may have come yet.
        QTest::qWait(2500);
        QCOMPARE(finished.count(), 0);
        QVERIFY(finished.wait(5000));
        QCOMPARE(window.statusLabel()->text(), QStringLiteral("状态： 下载完成"));
        QCOMPARE(window.progressBar()->text(), QStringLiteral("100.0 %"));
        // The callback receives the program path inside the folder, and that file now holds the
        // downloaded bytes.
        QCOMPARE(started, QStringList{folder.filePath(QStringLiteral("velmora"))});
        QFile installed(folder.filePath(QStringLiteral("velmora")));
        QVERIFY(installed.open(QIODevice::ReadOnly));
        QCOMPARE(installed.readAll(), build);
    }

    // Halfway through a real download the bar and the status line show it
    // (and the picture of the window is taken there).
    void showsTheDownloadUnderWay() {
        sandbox::Sandbox server;
        QVERIFY(server.start());
        const QByteArray build(200 * 1024, 'n');
        server.setBuild(build);
        server.setBuildSignature(test::sign(build, test::testSecretKey()));
        QTemporaryDir folder;
        QVERIFY(prepareFolder(folder, server, QByteArray("old build")));
        UpdateInstaller installer(folder.path(), test::publicKeyOf(test::testSecretKey()),
                                  [](const QString&) { return true; });
        UpdateWindow window(installer);
        int shownPercent = -1;
        QString shownText;
        QString shownStatus;
        // The window is the context object, so the connection goes away with the window.
        connect(&installer.downloader(), &Downloader::entDLFileDowning, &window,
                [&](const QString&, qint64 downloaded, qint64 fileSize, qint64) {
                    // Records only the first progress signal at or past 40 %, compared in integers
                    // as downloaded·100 ≥ size·40. For the 204800-byte build that is 81920 bytes.
                    // The readings are taken inside the signal because by the finish the bar shows
                    // 100 %.
                    if (shownPercent >= 0 || downloaded * 100 < fileSize * 40) return;
                    shownPercent = UpdateWindow::percentFor(downloaded, fileSize);
                    shownText = window.progressBar()->text();
                    shownStatus = window.statusLabel()->text();
                    QCOMPARE(window.progressBar()->value(), shownPercent);
                    test::saveScreenshot(&window, QStringLiteral("updater-downloading"));
                });
        QSignalSpy finished(&window, &UpdateWindow::updateFinished);
        window.show();
        QVERIFY(finished.wait(UpdateWindow::startDelayMs + 10000));
        QCOMPARE(shownPercent, 40);
        QCOMPARE(shownText, QStringLiteral("40.0 %"));
        QCOMPARE(shownStatus, QStringLiteral("状态： 正在下载数据..."));
        QCOMPARE(readBytes(folder.filePath(QStringLiteral("velmora"))), build);
    }

    // A build whose signature does not check out: the status line says it was
    // not installed, the old program is started, and the window ends later.
    void tamperedBuildIsRefusedWithAMessage() {
        sandbox::Sandbox server;
        QVERIFY(server.start());
        const QByteArray build(3000, 't');
        server.setBuild(build);
        server.setBuildSignature(test::sign(build, test::testSecretKey()));
        // The signature is made over the untouched build, so the tampered kind makes the check
        // fail.
        server.setBuildKind(sandbox::Sandbox::BuildKind::Tampered);
        QTemporaryDir folder;
        QVERIFY(prepareFolder(folder, server, QByteArray("old build")));
        QStringList started;
        UpdateInstaller installer(folder.path(), test::publicKeyOf(test::testSecretKey()),
                                  [&](const QString& path) {
                                      started.append(path);
                                      return true;
                                  });
        UpdateWindow window(installer);
        QSignalSpy finished(&window, &UpdateWindow::updateFinished);
        window.show();
        // Waits for the start callback, not for the finish, because the window stays open for the
        // refusal time after the old program starts.
        QTRY_COMPARE_WITH_TIMEOUT(started.size(), 1, UpdateWindow::startDelayMs + 10000);
        QCOMPARE(window.statusLabel()->text(), QStringLiteral("状态： 新版本未通过校验，继续使用当前版本"));
        QCOMPARE(window.progressBar()->text(), QStringLiteral("100.0 %"));
        QCOMPARE(started, QStringList{folder.filePath(QStringLiteral("velmora"))});
        // The old program's bytes are unchanged, so the refused build was never written over it.
        QCOMPARE(readBytes(folder.filePath(QStringLiteral("velmora"))), QByteArray("old build"));
        QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("ls"))));
        test::saveScreenshot(&window, QStringLiteral("updater-refused"));
        // The finish comes only after the refusal has been on screen for refusalShownMs.
        QCOMPARE(finished.count(), 0);
        QVERIFY(finished.wait(UpdateWindow::refusalShownMs + 2000));
    }
};

// QTEST_MAIN creates the application object that widgets need; the moc include supplies the code
// for the Q_OBJECT class declared in this file.
QTEST_MAIN(TestUpdateWindow)
#include "tst_updatewindow.moc"
