#include "appfixture.h"
#include "startup/gui/mainwindow.h"
#include "startup/gui/singleinstance.h"

#include <QElapsedTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using namespace velmora;

namespace {

QString programPath() {
    return qEnvironmentVariable("VELMORA_STAGE") + QStringLiteral("/velmora");
}

bool isListening(const QString& folder) {
    QLocalSocket socket;
    socket.connectToServer(SingleInstance::serverName(folder));
    return socket.waitForConnected(200);
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void secondLaunchEndsAtOnce();
    void laterInstanceAsksTheFirst();
    void foldersDoNotShareAnInstance();
    void runningWindowComesForward();
};

void TestSingleInstance::secondLaunchEndsAtOnce() {
    QVERIFY(QFileInfo::exists(programPath()));
    QTemporaryDir folder;
    QVERIFY(test::copyProgramFolder(folder.path()));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMORA_HOME"), folder.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(programPath(), QStringList());
    QVERIFY(first.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(isListening(folder.path()), 20000);

    QProcess second;
    second.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    second.start(programPath(), QStringList());
    QVERIFY(second.waitForFinished(15000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(second.readAllStandardOutput().isEmpty());

    // The first one goes on running.
    QCOMPARE(first.state(), QProcess::Running);
    QVERIFY(!first.waitForFinished(500));
    first.kill();
    first.waitForFinished();
}

void TestSingleInstance::laterInstanceAsksTheFirst() {
    QTemporaryDir folder;
    SingleInstance running(folder.path());
    QVERIFY(!running.askRunningInstance()); // nobody there yet
    QVERIFY(running.listen());
    QSignalSpy asked(&running, &SingleInstance::activationRequested);

    SingleInstance later(folder.path());
    QVERIFY(later.askRunningInstance());
    QVERIFY(asked.wait(5000));
    QCOMPARE(asked.count(), 1);
}

void TestSingleInstance::foldersDoNotShareAnInstance() {
    QTemporaryDir one;
    QTemporaryDir other;
    QVERIFY(SingleInstance::serverName(one.path()) != SingleInstance::serverName(other.path()));
    QCOMPARE(SingleInstance::serverName(one.path()),
             SingleInstance::serverName(one.path() + QStringLiteral("/")));
    SingleInstance running(one.path());
    QVERIFY(running.listen());
    SingleInstance elsewhere(other.path());
    QVERIFY(!elsewhere.askRunningInstance());
}

void TestSingleInstance::runningWindowComesForward() {
    test::AppFixture app;
    QVERIFY(app.ready());
    MainWindow window(app.session);
    QVERIFY(window.load());
    window.showMinimized();
    QVERIFY(window.isMinimized());

    window.bringForward();

    QVERIFY(!window.isMinimized());
    QVERIFY(window.isVisible());
}

QTEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
