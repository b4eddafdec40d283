#include "startup/gui/progresswindow.h"

#include "support/scriptedinteraction.h"

#include <QCloseEvent>
#include <QTest>

using namespace velmora;

namespace {

// Stands in for the main window: counts how often it was closed.
class FakeMainWindow : public QWidget {
public:
    int closed = 0;

protected:
    void closeEvent(QCloseEvent* event) override {
        ++closed;
        event->accept();
    }
};

const QString closeQuestion = QStringLiteral("程序正在运行，不能退出，如果需要强制退出软件，请点击\"确定\"");

} // namespace

class TestProgressWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void captionsCountUp();
    void runHidesMainWindow();
    void runGivesTheMainWindowBackAsItWas_data();
    void runGivesTheMainWindowBackAsItWas();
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
    QCOMPARE(progress.windowTitle(), QStringLiteral("正在上传产品 (11/12)"));
    QVERIFY(interaction.shown.isEmpty());
}

void TestProgressWindow::runHidesMainWindow() {
    test::ScriptedInteraction interaction;
    FakeMainWindow main;
    main.show();
    ProgressWindow progress(interaction, &main);

    progress.showProgress(QStringLiteral("导出产品"), 2, 0);
    QVERIFY(progress.isVisible());
    QVERIFY(progress.isRunning());
    QVERIFY(!main.isVisible());

    progress.hideProgress();
    QVERIFY(!progress.isVisible());
    QVERIFY(!progress.isRunning());
    QVERIFY(main.isVisible());
}

void TestProgressWindow::runGivesTheMainWindowBackAsItWas_data() {
    QTest::addColumn<bool>("maximised");
    QTest::newRow("maximised") << true;
    QTest::newRow("placed by the seller") << false;
}

void TestProgressWindow::runGivesTheMainWindowBackAsItWas() {
    QFETCH(bool, maximised);
    test::ScriptedInteraction interaction;
    FakeMainWindow main;
    if (maximised) {
        main.showMaximized();
    } else {
        main.setGeometry(120, 90, 500, 300);
        main.show();
    }
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    const QRect before = main.geometry();
    ProgressWindow progress(interaction, &main);

    progress.showProgress(QStringLiteral("正在采集产品，请稍候…"), 2, 0);
    // What a window manager does to a hidden window: its state is dropped
    // and it lands in the corner.
    main.setWindowState(Qt::WindowNoState);
    main.setGeometry(0, 0, 200, 100);
    progress.stepProgress(0);
    progress.showProgress(QStringLiteral("正在保存图片"), 1, 0); // a second stage of the same run
    progress.hideProgress();

    QVERIFY(main.isVisible());
    QCOMPARE(main.isMaximized(), maximised);
    if (!maximised) QCOMPARE(main.geometry(), before);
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
    interaction.answers.enqueue(Interaction::Answer(answer));
    FakeMainWindow main;
    ProgressWindow progress(interaction, &main);
    progress.showProgress(QStringLiteral("正在采集产品，请稍候…"), 3, 1);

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
    progress.show();

    QVERIFY(progress.close());
    QVERIFY(interaction.shown.isEmpty());
    QCOMPARE(main.closed, 0);

    // The main window's unload closes it without asking, even mid-run.
    progress.showProgress(QStringLiteral("导入产品"), 1, 0);
    progress.closeForUnload();
    QVERIFY(!progress.isVisible());
    QVERIFY(interaction.shown.isEmpty());
}

void TestProgressWindow::barText() {
    test::ScriptedInteraction interaction;
    ProgressWindow progress(interaction, nullptr);
    progress.showProgress(QStringLiteral("正在保存图片"), 4, 0);
    progress.setProgressText(QStringLiteral("正在下载第1张图片"));
    QCOMPARE(progress.barText(), QStringLiteral("正在下载第1张图片"));
    progress.stepProgress(0);
    QCOMPARE(progress.barText(), QString());
}

QTEST_MAIN(TestProgressWindow)
#include "tst_progresswindow.moc"
