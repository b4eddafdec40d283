/*
 * Tests the single-instance guard in two ways: with SingleInstance objects in this process that
 * share or don't share a data folder, and with the staged program started as child processes aimed
 * at a copied folder. The state they share is the local server name derived from the folder, and
 * isListening probes it from outside. A first instance must claim or listen before a later
 * askRunningInstance succeeds. An instance that has stopped answering still holds the name until
 * it is destroyed, and the close-time tests depend on that.
 */
#include "appfixture.h"
#include "app/gui/mainwindow.h"
#include "app/gui/singleinstance.h"
#include "storage/files.h"
#include "storage/queries.h"
#include "storage/records.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace velmora;

namespace {

// Builds the executable path from the stage environment variable; if the variable is unset, the
// path hangs off the filesystem root, and the exists check in secondLaunchEndsAtOnce catches that.
QString programPath() {
    return qEnvironmentVariable("VELMORA_STAGE") + QStringLiteral("/velmora");
}

// True only if something accepts a connection on the folder's server name within 200 ms.
bool isListening(const QString& folder) {
    QLocalSocket socket;
    socket.connectToServer(SingleInstance::serverName(folder));
    return socket.waitForConnected(200);
}

// Starts from the caller's environment, points the program's home variable at the test folder so
// it uses that folder's data, and forces the offscreen platform so the child needs no display.
QProcessEnvironment programEnvironment(const QString& folder) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMORA_HOME"), folder);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// The texts of the visible top-level labels.
QStringList visibleNotices() {
    QStringList texts;
    // Only visible top-level QLabels count; any other window is ignored, so an empty list means no
    // notice is showing.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* label = qobject_cast<QLabel*>(widget); label && label->isVisible()) texts << label->text();
    }
    return texts;
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void secondLaunchEndsAtOnce();
    void laterInstanceAsksTheFirst();
    void foldersDoNotShareAnInstance();
    void runningWindowComesForward_data();
    void runningWindowComesForward();
    void launchDuringCloseWaitsAndSaysSo();
    void secondStartDuringCloseKeepsTheFirstsData();
};

void TestSingleInstance::secondLaunchEndsAtOnce() {
    QVERIFY(QFileInfo::exists(programPath()));
    QTemporaryDir folder;
    QVERIFY(test::copyProgramFolder(folder.path()));
    const QProcessEnvironment env = programEnvironment(folder.path());

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(programPath(), QStringList());
    QVERIFY(first.waitForStarted());
    // The first process counts as ready only once its server answers (up to 20 s), so the second
    // launch finds it instead of racing it for the name.
    QTRY_VERIFY_WITH_TIMEOUT(isListening(folder.path()), 20000);

    QProcess second;
    second.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    second.start(programPath(), QStringList());
    // Seen from outside, the hand-off is a second process that ends on its own within 15 s,
    // normally, with exit code 0 and no standard output.
    QVERIFY(second.waitForFinished(15000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(second.readAllStandardOutput().isEmpty());

    // The first one goes on running.
    QCOMPARE(first.state(), QProcess::Running);
    // The first process survives 500 ms more, which shows the second launch did not take it down;
    // the kill only cleans up.
    QVERIFY(!first.waitForFinished(500));
    first.kill();
    first.waitForFinished();
}

void TestSingleInstance::laterInstanceAsksTheFirst() {
    QTemporaryDir folder;
    SingleInstance running(folder.path());
    // Before anyone listens, asking reaches nobody and returns false.
    QVERIFY(!running.askRunningInstance()); // nobody there yet
    QVERIFY(running.listen());
    // The spy is attached before the later instance asks, so the request cannot be missed.
    QSignalSpy asked(&running, &SingleInstance::activationRequested);

    SingleInstance later(folder.path());
    QVERIFY(later.askRunningInstance());
    // The request arrives through the event loop, so the spy has to wait; exactly one emission per
    // ask is expected.
    QVERIFY(asked.wait(5000));
    QCOMPARE(asked.count(), 1);
}

void TestSingleInstance::foldersDoNotShareAnInstance() {
    QTemporaryDir one;
    QTemporaryDir other;
    // Different folders must give different names, and a trailing slash must not change the name.
    QVERIFY(SingleInstance::serverName(one.path()) != SingleInstance::serverName(other.path()));
    QCOMPARE(SingleInstance::serverName(one.path()),
             SingleInstance::serverName(one.path() + QStringLiteral("/")));
    SingleInstance running(one.path());
    QVERIFY(running.listen());
    SingleInstance elsewhere(other.path());
    // An instance listening on one folder answers nobody who asks about another, so two data
    // folders can run side by side.
    QVERIFY(!elsewhere.askRunningInstance());
}

void TestSingleInstance::runningWindowComesForward_data() {
    QTest::addColumn<QString>("state");
    QTest::newRow("minimised") << QStringLiteral("minimised");
    QTest::newRow("hidden") << QStringLiteral("hidden");
    QTest::newRow("hidden, left unmaximised by the window manager") << QStringLiteral("dropped");
}

// Each row hides the window a different way and expects bringForward to expose it, un-minimise it
// and end maximised. In the dropped row the state is reset to normal while hidden, so bringForward
// must maximise again itself.
void TestSingleInstance::runningWindowComesForward() {
    QFETCH(QString, state);
    test::AppFixture app;
    QVERIFY(app.ready());
    MainWindow window(app.session);
    QVERIFY(window.load());
    window.showLoaded();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (state == QStringLiteral("minimised")) {
        window.showMinimized();
        QVERIFY(window.isMinimized());
    } else {
        window.hide();
        if (state == QStringLiteral("dropped")) window.setWindowState(Qt::WindowNoState);
    }

    window.bringForward();

    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(!window.isMinimized());
    QVERIFY(window.isVisible());
    // As the seller left it: maximised.
    QVERIFY(window.isMaximized());
}

void TestSingleInstance::launchDuringCloseWaitsAndSaysSo() {
    QTemporaryDir folder;
    auto closing = std::make_unique<SingleInstance>(folder.path());
    // With no other holder, claim returns First and leaves this instance answering, as the
    // following ask shows.
    QCOMPARE(closing->claim(), SingleInstance::Start::First);
    SingleInstance again(folder.path());
    QVERIFY(again.askRunningInstance()); // a running instance answers
    // From here on the instance holds the name but no longer answers, which is the state of a
    // program that is shutting down.
    closing->stopAnswering();

    QStringList shownWhileWaiting;
    // The later claim blocks until the name is free, so this timer can fire only if claim keeps
    // the event loop running while it waits. At 500 ms the timer records the notices on screen,
    // then destroys the closing instance, which frees the name.
    QTimer::singleShot(500, this, [&] {
        shownWhileWaiting = visibleNotices();
        closing.reset(); // the closing instance ends
    });
    SingleInstance later(folder.path());
    QCOMPARE(later.claim(), SingleInstance::Start::First);

    QCOMPARE(shownWhileWaiting, QStringList{QStringLiteral("Velmora正在关闭，关闭后将自动打开，请稍候…")});
    // Once claim returns, the waiting notice must be gone and the new instance must be listening.
    QCOMPARE(visibleNotices(), QStringList());
    QVERIFY(isListening(folder.path()));
}

void TestSingleInstance::secondStartDuringCloseKeepsTheFirstsData() {
    test::AppFixture app;
    QVERIFY(app.ready());
    auto first = std::make_unique<SingleInstance>(app.folder.path());
    QCOMPARE(first->claim(), SingleInstance::Start::First);
    MainWindow window(app.session);
    QVERIFY(window.load());
    // Closing the window emits unloading, which stops the first instance answering before it is
    // destroyed; this is the same in-between state as above, but with a real window.
    connect(&window, &MainWindow::unloading, first.get(), &SingleInstance::stopAnswering);
    window.show();
    const qint64 id = saveProduct(app.session.prodConn, QString(),
                                  Dict{{QStringLiteral("name1"), QStringLiteral("关闭前保存的产品")}}, false);
    QVERIFY(id > 0);

    QVERIFY(window.close());
    // The first instance has closed its window and files but has not ended yet.
    QProcess second;
    second.setProcessEnvironment(programEnvironment(app.folder.path()));
    second.start(programPath(), QStringList());
    QVERIFY(second.waitForStarted());
    // While the first instance is closing, the child must neither quit within 3 s nor start
    // serving.
    QVERIFY(!second.waitForFinished(3000));
    QVERIFY(!isListening(app.folder.path()));

    // Destroying the first instance frees the name, and the waiting child must take it within 20
    // s.
    first.reset();
    QTRY_VERIFY_WITH_TIMEOUT(isListening(app.folder.path()), 20000);
    QCOMPARE(second.state(), QProcess::Running);
    Database prod;
    // Opens the product database file directly with the session's password to check that the row
    // saved before the close survived the second start.
    QVERIFY(openDatabase(prod, app.folder.filePath(QStringLiteral("data/test/product.jpg")),
                         app.session.dbPassword()));
    QCOMPARE(prod.query(QStringLiteral("select name1 from prod where id = ?"), {id}).text(0),
             QStringLiteral("关闭前保存的产品"));
    second.kill();
    second.waitForFinished();
}

QTEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
