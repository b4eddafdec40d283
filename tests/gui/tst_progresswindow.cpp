/*
 * Exercises ProgressWindow with a scripted interaction and a fake main window. showProgress starts
 * a stage with a title, total and start count, stepProgress adds one and writes "title (n/total)"
 * into the window title, and hideProgress ends the run. While a run is active, the main window's
 * own controls are disabled, but its separate top-level windows and the progress window stay
 * enabled. Closing mid-run asks a question through the interaction. With a CommandRunner, the stop
 * button's request lasts for every later stage of the same command and is cleared when that
 * command returns.
 */
#include "startup/gui/progresswindow.h"

#include "startup/command.h"
#include "support/scriptedinteraction.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QTest>

using namespace velmora;

namespace {

// Stands in for the main window: counts how often it was closed.
class FakeMainWindow : public QWidget {
public:
    // Counts closeEvent calls, so a test can tell whether the progress window passed its close on
    // to the main window.
    int closed = 0;

protected:
    void closeEvent(QCloseEvent* event) override {
        ++closed;
        event->accept();
    }
};

// The exact question the progress window must ask when closed mid-run; tests compare it with what
// the interaction recorded.
const QString closeQuestion = QStringLiteral("程序正在运行，不能退出，如果需要强制退出软件，请点击\"确定\"");

} // namespace

class TestProgressWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void captionsCountUp();
    void runKeepsTheMainWindowShownAndResting_data();
    void runKeepsTheMainWindowShownAndResting();
    void stopEndsTheCommandAfterItsItem();
    void closingDuringRun_data();
    void closingDuringRun();
    void closingWithoutRunAsksNothing();
    void barText();
};

void TestProgressWindow::captionsCountUp() {
    test::ScriptedInteraction interaction;
    FakeMainWindow main;
    ProgressWindow progress(interaction, &main);
    QCOMPARE(progress.windowTitle(), QStringLiteral("程序正在运行，请稍候…"));

    const QString title = QStringLiteral("正在采集产品，请稍候…");
    // Total 3, start 0: the caption reads (0/3) before any step, and each of the three
    // stepProgress calls adds one, ending at (3/3) with current() equal to 3.
    progress.showProgress(title, 3, 0);
    QStringList captions{progress.windowTitle()};
    for (int i = 0; i < 3; ++i) {
        progress.stepProgress(0);
        captions.append(progress.windowTitle());
    }
    QCOMPARE(captions, (QStringList{title + QStringLiteral(" (0/3)"), title + QStringLiteral(" (1/3)"),
                                    title + QStringLiteral(" (2/3)"), title + QStringLiteral(" (3/3)")}));
    QCOMPARE(progress.current(), 3);

    // A second run starts from its own counter, not from the last one.
    progress.showProgress(QStringLiteral("正在上传产品"), 12, 10);
    progress.stepProgress(0);
    // Total 12, start 10: one step gives 11/12, so the counter is reset from the new start value
    // and does not carry over from the last run.
    QCOMPARE(progress.windowTitle(), QStringLiteral("正在上传产品 (11/12)"));
    QVERIFY(interaction.shown.isEmpty());
}

void TestProgressWindow::runKeepsTheMainWindowShownAndResting_data() {
    QTest::addColumn<bool>("maximised");
    QTest::newRow("maximised") << true;
    QTest::newRow("placed by the seller") << false;
}

void TestProgressWindow::runKeepsTheMainWindowShownAndResting() {
    QFETCH(bool, maximised);
    test::ScriptedInteraction interaction;
    FakeMainWindow main;
    auto* button = new QPushButton(QStringLiteral("上传产品"), &main);
    auto* resting = new QPushButton(QStringLiteral("快捷访问"), &main);
    // Disabled before the run, so the end of the test can check that hideProgress re-enables only
    // what the run itself disabled.
    resting->setEnabled(false);
    // A separate top-level window parented to main; it must stay enabled even while main's child
    // controls are disabled.
    auto* owned = new QWidget(&main, Qt::Window); // a window of the main window's, as the batch window
    if (maximised) {
        main.showMaximized();
    } else {
        main.setGeometry(120, 90, 500, 300);
        main.show();
    }
    owned->show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    // Taken after the window is exposed, so the later comparison shows the run neither moved,
    // resized nor un-maximised the main window.
    const QRect before = main.geometry();
    ProgressWindow progress(interaction, &main);

    progress.showProgress(QStringLiteral("正在采集产品，请稍候…"), 2, 0);
    QVERIFY(progress.isVisible());
    QVERIFY(progress.isRunning());
    // The main window stays where it is; only its own controls rest.
    QVERIFY(main.isVisible());
    QVERIFY(!button->isEnabled());
    QVERIFY(owned->isEnabled());
    QVERIFY(progress.isEnabled());
    progress.stepProgress(0);
    // A second showProgress without hideProgress in between stays within the same run; one
    // hideProgress ends it.
    progress.showProgress(QStringLiteral("正在保存图片"), 1, 0); // a second stage of the same run
    progress.hideProgress();

    QVERIFY(!progress.isVisible());
    QVERIFY(!progress.isRunning());
    QVERIFY(main.isVisible());
    QCOMPARE(main.isMaximized(), maximised);
    QCOMPARE(main.geometry(), before);
    QVERIFY(button->isEnabled());
    QVERIFY(!resting->isEnabled()); // what rested before the run still does
}

void TestProgressWindow::stopEndsTheCommandAfterItsItem() {
    test::ScriptedInteraction interaction;
    FakeMainWindow main;
    CommandRunner commands;
    // The CommandRunner is passed so that the stop button can raise the runner's stop request.
    ProgressWindow progress(interaction, &main, &commands);
    QPushButton* stop = progress.stopButton();
    QCOMPARE(stop->text(), QStringLiteral("停止"));

    commands.run([&] {
        progress.showProgress(QStringLiteral("正在上传产品，请稍候…"), 3, 0);
        QVERIFY(stop->isEnabled());
        progress.stepProgress(0);
        stop->click();
        // The run learns it at its next look; the item under way finishes.
        QVERIFY(commands.stopRequested());
        QVERIFY(!progress.isRunning());
        QVERIFY(progress.isVisible());
        QCOMPARE(stop->text(), QStringLiteral("正在停止…"));
        QVERIFY(!stop->isEnabled());
        progress.hideProgress();
        // A later stage of the same command is stopped as well.
        progress.showProgress(QStringLiteral("正在保存图片"), 1, 0);
        QVERIFY(!progress.isRunning());
        QCOMPARE(stop->text(), QStringLiteral("正在停止…"));
        progress.hideProgress();
    });
    // Once run returns, the stop request is cleared, so it cannot stop the next command.
    QVERIFY(!commands.stopRequested());

    // The next command runs to its end.
    commands.run([&] {
        progress.showProgress(QStringLiteral("正在下载产品数据，请稍候…"), 1, 0);
        QVERIFY(progress.isRunning());
        QCOMPARE(stop->text(), QStringLiteral("停止"));
        QVERIFY(stop->isEnabled());
        progress.hideProgress();
    });
    QVERIFY(interaction.shown.isEmpty());
}

void TestProgressWindow::closingDuringRun_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("mainClosed");
    QTest::newRow("OK ends the program") << int(Interaction::Answer::Ok) << true;
    QTest::newRow("Cancel lets the run go on") << int(Interaction::Answer::Cancel) << false;
}

void TestProgressWindow::closingDuringRun() {
    QFETCH(int, answer);
    QFETCH(bool, mainClosed);
    test::ScriptedInteraction interaction;
    // The scripted interaction hands back this queued answer to the next question it is asked.
    interaction.answers.enqueue(Interaction::Answer(answer));
    FakeMainWindow main;
    ProgressWindow progress(interaction, &main);
    // Total 3, start 1: if the close is cancelled, one step must give (2/3), showing the count was
    // kept.
    progress.showProgress(QStringLiteral("正在采集产品，请稍候…"), 3, 1);

    // close() returns true only when the answer was Ok and the close was passed on to the main
    // window.
    const bool closed = progress.close();

    QCOMPARE(interaction.shown, QStringList{closeQuestion});
    QCOMPARE(main.closed, mainClosed ? 1 : 0);
    QCOMPARE(closed, mainClosed);
    QCOMPARE(progress.isVisible(), !mainClosed);
    if (!mainClosed) {
        // The run goes on where it was.
        QVERIFY(progress.isRunning());
        progress.stepProgress(0);
        QCOMPARE(progress.windowTitle(), QStringLiteral("正在采集产品，请稍候… (2/3)"));
    }
}

void TestProgressWindow::closingWithoutRunAsksNothing() {
    test::ScriptedInteraction interaction;
    FakeMainWindow main;
    ProgressWindow progress(interaction, &main);
    progress.showProgress(QStringLiteral("导入产品"), 1, 0);
    progress.hideProgress();
    // The run ended with hideProgress, so showing and closing the window again must ask nothing.
    progress.show();

    QVERIFY(progress.close());
    QVERIFY(interaction.shown.isEmpty());
    QCOMPARE(main.closed, 0);

    // The main window's unload closes it without asking, even mid-run.
    progress.showProgress(QStringLiteral("导入产品"), 1, 0);
    // Unlike close(), closeForUnload hides the window without asking, even though a run was just
    // started.
    progress.closeForUnload();
    QVERIFY(!progress.isVisible());
    QVERIFY(interaction.shown.isEmpty());
}

void TestProgressWindow::barText() {
    test::ScriptedInteraction interaction;
    // No main window is given; the bar text still works without one.
    ProgressWindow progress(interaction, nullptr);
    progress.showProgress(QStringLiteral("正在保存图片"), 4, 0);
    progress.setProgressText(QStringLiteral("正在下载第1张图片"));
    QCOMPARE(progress.barText(), QStringLiteral("正在下载第1张图片"));
    progress.stepProgress(0);
    // Each step clears any text set with setProgressText.
    QCOMPARE(progress.barText(), QString());
}

QTEST_MAIN(TestProgressWindow)
#include "tst_progresswindow.moc"
