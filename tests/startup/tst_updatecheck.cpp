/*
 * Tests checkForUpdate and updateDownloadAddress against a Sandbox server started once for the
 * whole test case, with a new Network for each test. settings() points the update check at the
 * sandbox, and recorder() stands in for starting a program by recording the path it is asked to
 * start. The tests vary the sandbox's answer and offered version and check whether start-up hands
 * over to the updater, which path it starts, how many requests were sent and what address the
 * updater is left to download from.
 */
#include "common/http.h"
#include "common/network.h"
#include "sandbox/sandbox.h"
#include "startup/settings.h"
#include "startup/updatecheck.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace velmora;
using velmora::sandbox::Sandbox;

class TestUpdateCheck : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<Sandbox> sandbox;
    std::unique_ptr<Network> network;
    // Paths handed to the recorder's starter during one test; init empties it.
    QStringList started;
    // The program folder: the hand-over leaves the download address there.
    QTemporaryDir home;

    Settings settings() const {
        Settings s;
        // Only the update check address is changed; every other value stays the default.
        s.setValue(QString(Settings::updateCheckAddress), sandbox->baseUrl() + QStringLiteral("/update"));
        return s;
    }
    ProgramStarter recorder() {
        return [this](const QString& path) {
            started.append(path);
            // Reports success without starting anything, so a hand-over needs no real updater in
            // home.
            return true;
        };
    }

private Q_SLOTS:
    void initTestCase() {
        sandbox = std::make_unique<Sandbox>();
        QVERIFY(sandbox->start());
    }
    void init() {
        network = std::make_unique<Network>();
        sandbox->clearRecords();
        sandbox->clearUpdateAnswer();
        // Reset before each test so one test's answer or offered version does not carry into the
        // next.
        sandbox->setOfferedVersion(QString());
        started.clear();
    }
    void cleanup() { network.reset(); }
    void cleanupTestCase() { sandbox.reset(); }

    void answers_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("handOver");
        QTest::addColumn<int>("requests");
        // Blanks around 0 are accepted, but a trailing line break, a doubled 0 or 1 are not; with
        // no answer at all the check sends 3 requests and then continues.
        QTest::newRow("0 with blanks") << QStringLiteral(" 0 ") << true << 1;
        QTest::newRow("0") << QStringLiteral("0") << true << 1;
        QTest::newRow("00") << QStringLiteral("00") << false << 1;
        QTest::newRow("1") << QStringLiteral("1") << false << 1;
        QTest::newRow("0 and a line break") << QStringLiteral("0\r\n") << false << 1;
        QTest::newRow("none") << QString() << false << 3;
    }
    void answers() {
        QFETCH(QString, answer);
        QFETCH(bool, handOver);
        QFETCH(int, requests);
        sandbox->setUpdateAnswer(answer);
        const UpdateCheck result =
            checkForUpdate(*network, settings(), home.path(), recorder());
        QCOMPARE(result, handOver ? UpdateCheck::HandOver : UpdateCheck::Continue);
        QCOMPARE(started, handOver ? QStringList{home.filePath(QStringLiteral("update"))} : QStringList());

        const QStringList targets = sandbox->requestTargets();
        QCOMPARE(targets.size(), requests);
        // Requests number their rnd parameter from 1, so the third must start with
        // /update?ver=<version>&rnd3=0.
        for (int i = 0; i < requests; ++i) {
            const QString expected = QStringLiteral("/update?ver=") + programVersion() +
                                     QStringLiteral("&rnd") + QString::number(i + 1) + QStringLiteral("=0");
            QVERIFY2(targets.at(i).startsWith(expected), qPrintable(targets.at(i)));
        }
    }

    void offeredVersion_data() {
        QTest::addColumn<QString>("offered");
        QTest::addColumn<bool>("handOver");
        // Only a version above programVersion() hands over; the same, an older or no offered
        // version continue.
        QTest::newRow("newer") << QStringLiteral("99.0.0") << true;
        QTest::newRow("same") << programVersion() << false;
        QTest::newRow("older") << QStringLiteral("0.9.9") << false;
        QTest::newRow("none") << QString() << false;
    }
    void offeredVersion() {
        QFETCH(QString, offered);
        QFETCH(bool, handOver);
        sandbox->setOfferedVersion(offered);
        // A trailing slash on the folder must not stop the hand-over.
        QCOMPARE(checkForUpdate(*network, settings(), home.path() + u'/', recorder()),
                 handOver ? UpdateCheck::HandOver : UpdateCheck::Continue);
        QCOMPARE(started.size(), handOver ? 1 : 0);
    }

    void noUpdateServiceNoCheck() {
        Settings s;
        s.setValue(QString(Settings::updateCheckAddress), QString());
        QCOMPARE(checkForUpdate(*network, s, home.path(), recorder()),
                 UpdateCheck::Continue);
        QVERIFY(started.isEmpty());
        QVERIFY(sandbox->requestTargets().isEmpty());
    }

    void updaterThatCannotStartLetsStartUpGoOn() {
        sandbox->setUpdateAnswer(QStringLiteral("0"));
        QTemporaryDir empty;
        // No starter is passed, and the empty folder holds no updater to start, so even an answer
        // of 0 must end in Continue.
        QCOMPARE(checkForUpdate(*network, settings(), empty.path()), UpdateCheck::Continue);
    }

    // The new build the updater downloads.
    void buildDownload() {
        const QString address = sandbox->baseUrl() + QStringLiteral("/soft/vlm.jpg");
        QTemporaryDir folder;
        http client(*network);
        // Before the sandbox has a build, the download gives an empty name.
        QCOMPARE(client.downloadFile(address, folder.path(), 5), QString());
        const QByteArray build("\x7f" "ELF new build");
        sandbox->setBuild(build);
        // The returned name is relative to folder, and the file must hold exactly the bytes the
        // sandbox served.
        const QString name = client.downloadFile(address, folder.path(), 5);
        QVERIFY(!name.isEmpty());
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), build);
    }

    void handOverStartsTheUpdater() {
        sandbox->setUpdateAnswer(QStringLiteral("0"));
        QTemporaryDir folder;
        const QString marker = folder.filePath(QStringLiteral("started"));
        QFile script(folder.filePath(QStringLiteral("update")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The script writes its argument count beside itself, so the test can see that it ran and
        // with how many arguments.
        script.write("#!/bin/sh\necho \"$#\" > \"$(dirname \"$0\")/started\"\n");
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        QCOMPARE(checkForUpdate(*network, settings(), folder.path()), UpdateCheck::HandOver);
        QDeadlineTimer deadline(10000);
        // Polls every 50 ms for up to 10 s, then waits 100 ms more so the script's write can
        // finish before the file is read.
        while (!QFile::exists(marker) && !deadline.hasExpired())
            QTest::qWait(50);
        QTest::qWait(100);
        QFile started(marker);
        QVERIFY(started.open(QIODevice::ReadOnly));
        QCOMPARE(started.readAll(), QByteArray("0\n")); // no arguments

        // The updater finds the download address beside it.
        QFile source(folder.filePath(QString(updateSourceFileName)));
        QVERIFY(source.open(QIODevice::ReadOnly));
        // The address file holds the download address followed by a line break.
        QCOMPARE(source.readAll(), (sandbox->baseUrl() + QStringLiteral("/soft/vlm.jpg\n")).toUtf8());
    }

    void downloadAddress_data() {
        QTest::addColumn<QString>("download");
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("expected");
        // With no download address, the check address's scheme, host and port are kept, its path
        // and query dropped, and /soft/vlm.jpg added.
        QTest::newRow("from the update service's host")
            << QString() << QStringLiteral("http://127.0.0.1:8123/update?x=1")
            << QStringLiteral("http://127.0.0.1:8123/soft/vlm.jpg");
        // A download address with no path gets /soft/vlm.jpg appended; one with a path is used
        // unchanged.
        QTest::newRow("bare download host") << QStringLiteral("https://dl.example.com")
                                            << QStringLiteral("http://u.example.com/update")
                                            << QStringLiteral("https://dl.example.com/soft/vlm.jpg");
        QTest::newRow("full download address") << QStringLiteral("https://dl.example.com/b/new.bin")
                                               << QStringLiteral("http://u.example.com/update")
                                               << QStringLiteral("https://dl.example.com/b/new.bin");
    }
    void downloadAddress() {
        QFETCH(QString, download);
        QFETCH(QString, check);
        QFETCH(QString, expected);
        Settings s;
        s.setValue(QString(Settings::downloadAddress), download);
        s.setValue(QString(Settings::updateCheckAddress), check);
        QCOMPARE(updateDownloadAddress(s), expected);
    }
};

QTEST_GUILESS_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
