/*
 * Drives the main window against a staged program folder and checks what the user would see: top
 * buttons, menus, refusals, the status line and what happens at start and unload. A scripted
 * interaction records the messages shown and the addresses opened, and each test compares those
 * recorded lists. Most tests build a test::AppFixture, check ready(), construct MainWindow on its
 * session and call load() before acting. Actions come through buttons, menu actions or the run*
 * calls. Two start-up tests instead expect load() to fail and still emit unloaded once.
 * ReentrantInteraction lets one test click a second command while a message is up, to show that
 * only one command runs at a time.
 */
#include "appfixture.h"
#include "batch/gui/batchpanels.h"
#include "batch/gui/batchwindow.h"
#include "common/gui/twips.h"
#include "editor/gui/editwindow.h"
#include "editor/gui/fieldcontrol.h"
#include "productlist/gui/productlistwidget.h"
#include "app/gui/mainwindow.h"
#include "startup/gui/progresswindow.h"
#include "app/gui/statusline.h"
#include "startup/updatecheck.h"

#include "support/screenshot.h"

#include <QAction>
#include <QLineEdit>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTest>
#include <QToolButton>

#include <functional>

using namespace velmora;

namespace {

// Refusals expected for the sample account "test", one per command. They differ only in the word
// naming the blocked action, and refusalsForTheTestAccount expects them in the order the commands
// are clicked.
const QString downloadRefusal = QStringLiteral("当前账户是测试账户，不能下载，请先在账户管理中设置您的账户");
const QString collectRefusal = QStringLiteral("当前账户是测试账户，不能搬家，请先在账户管理中设置您的账户");
const QString uploadRefusal = QStringLiteral("当前账户是测试账户，不能上传，请先在账户管理中设置您的账户");
const QString checkStatusRefusal =
    QStringLiteral("当前账户是测试账户，不能更新状态，请先在账户管理中设置您的账户");
const QString freightRefusal =
    QStringLiteral("当前账户是测试账户，不能更新数据，请先在账户管理中设置您的账户");
const QString categoriesRefusal =
    QStringLiteral("当前账户是测试账户，不能更新类目，请先在账户管理中设置您的账户");

// Lets a test act while a message is on screen, as a person clicking
// elsewhere in the program would.
class ReentrantInteraction : public test::ScriptedInteraction {
public:
    // Callback run during the next message only. When it is empty, message() behaves exactly like
    // the scripted base.
    std::function<void()> duringMessage;
    void message(const QString& text) override {
        test::ScriptedInteraction::message(text);
        // std::exchange clears the callback before calling it, so it runs once. A message raised
        // from inside the callback does not start it again.
        if (duringMessage) std::exchange(duringMessage, nullptr)();
    }
};

// Returns a menu's actions without separators, so indexes count only clickable entries. The tests
// compare this count with the full actions() size to learn how many separators sit among the
// entries.
QList<QAction*> items(const QMenu* menu) {
    QList<QAction*> found;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator()) found.append(action);
    }
    return found;
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void topButtonsFollowTheSettings();
    void menusFollowTheDocuments();
    void refusalsForTheTestAccount();
    void batchEditNeedsTickedProducts();
    void batchMenuOpensTheChosenField();
    void otherCaptionsDoNothing();
    void backOfficeOpensInTheBrowser();
    void oneCommandAtATime();
    void captionAndStatusLine();
    void operatingSystemNames_data();
    void operatingSystemNames();
    void fillsTheWorkArea();
    void unloadClosesAndCompacts();
    void unusableConfigurationEndsTheStart();
    void unreadableAccountsFileEndsTheStart();
    void editorOpensFromTheGrid();
};

void TestMainWindow::topButtonsFollowTheSettings() {
    test::AppFixture app;
    QVERIFY(app.ready());
    MainWindow window(app.session);
    QVERIFY(window.load());

    // The "fun" settings list drives the buttons: one per entry, in order. Text comes from t,
    // tooltip from s, and the icon is named by p, which is also the failure text when the icon is
    // null.
    const List fun = app.session.settingsDoc.value(QStringLiteral("fun")).toList();
    const QList<QToolButton*> buttons = window.topButtons();
    QCOMPARE(buttons.size(), fun.count());
    QCOMPARE(buttons.size(), 8);
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        const Dict entry = fun.items()[size_t(i)].toDict();
        QToolButton* button = buttons.at(i);
        QCOMPARE(button->text(), entry.text(QStringLiteral("t")));
        QCOMPARE(button->toolTip(), entry.text(QStringLiteral("s")));
        QVERIFY2(!button->icon().isNull(), qPrintable(entry.text(QStringLiteral("p"))));
        // Buttons sit side by side from the left edge. Button i starts at i × 1100 twips, so the
        // fourth (i = 3) starts at 3300 twips; each is 1100 twips wide and 950 tall.
        QCOMPARE(button->geometry(),
                 QRect(twipsToPixels(double(i) * 1100), 0, twipsToPixels(1100), twipsToPixels(950)));
        // Buttons at indexes 2, 5 and 6 are expected to carry buttonStyle 1, and the others 0.
        const int style = (i == 2 || i == 5 || i == 6) ? 1 : 0;
        QCOMPARE(button->property("buttonStyle").toInt(), style);
    }
    // Buttons with style 1 look different from the others.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage plain = buttons.at(0)->grab().toImage();
    const QImage styled = buttons.at(2)->grab().toImage();
    // Compares one pixel two pixels in from the left edge at half height, which is expected to
    // differ between a style-0 and a style-1 button.
    QVERIFY(plain.pixel(2, plain.height() / 2) != styled.pixel(2, styled.height() / 2));
}

void TestMainWindow::menusFollowTheDocuments() {
    test::AppFixture app;
    QVERIFY(app.ready());
    MainWindow window(app.session);
    QVERIFY(window.load());

    // The batch menu is built from the settings list under "f", with one non-separator action per
    // entry.
    const List fields = app.session.settingsDoc.value(QStringLiteral("f")).toList();
    const QList<QAction*> batch = items(window.batchMenu());
    QCOMPARE(batch.size(), fields.count());
    // n entries plus n − 1 separators give 2n − 1 actions in total; for 10 fields that is 19.
    QCOMPARE(window.batchMenu()->actions().size(), 2 * fields.count() - 1);
    // The first action's caption is expected from the field definition of the entry at index 1 of
    // that list, looked up by id and read from key c.
    QCOMPARE(batch.first()->text(),
             app.session.fieldDefs.value(fields.at(1).toText()).toDict().text(QStringLiteral("c")));

    // The marketplaces, then the pricing rules of collected prices and
    // following the sources.
    const QList<QAction*> collect = items(window.collectMenu());
    // One action per site definition, plus the two fixed entries at the end.
    QCOMPARE(collect.size(), app.session.siteDefs.count() + 2);
    QCOMPARE(collect.first()->text(), QStringLiteral("淘宝网"));
    QCOMPARE(collect.at(collect.size() - 2)->text(), QStringLiteral("定价规则"));
    QCOMPARE(collect.last()->text(), QStringLiteral("跟踪货源"));
    // 2 × size − 2 actions means size − 2 separators among the entries.
    QCOMPARE(window.collectMenu()->actions().size(), 2 * collect.size() - 2);
    // Triggering the second-to-last entry is expected to show a child widget named pricing, titled
    // with that entry's caption.
    collect.at(collect.size() - 2)->trigger();
    QWidget* pricing = window.findChild<QWidget*>(QStringLiteral("pricing"));
    QVERIFY(pricing && pricing->isVisible());
    QCOMPARE(pricing->windowTitle(), QStringLiteral("定价规则"));
    pricing->close();

    QStringList update;
    for (QAction* action : items(window.updateMenu()))
        update.append(action->objectName() + u'=' + action->text());
    QCOMPARE(update, (QStringList{QStringLiteral("updatecheck=更新产品审核状态"),
                                  QStringLiteral("updatebase=更新运费模板和产品组"),
                                  QStringLiteral("updatecate=更新类目及属性")}));
    // Three entries and five actions in total leave two separators.
    QCOMPARE(window.updateMenu()->actions().size(), 5);

    // A menu button pops its menu up just below itself.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Top button 4 carries the collect menu. The menu pops up after the click is processed, hence
    // the QTRY wait.
    QToolButton* collectButton = window.topButtons().at(4);
    QTest::mouseClick(collectButton, Qt::LeftButton);
    QTRY_VERIFY(window.collectMenu()->isVisible());
    // The menu's top-left corner must be the button's bottom-left corner in global coordinates.
    QCOMPARE(window.collectMenu()->pos(), collectButton->mapToGlobal(QPoint(0, collectButton->height())));
    window.collectMenu()->hide();
}

void TestMainWindow::refusalsForTheTestAccount() {
    test::AppFixture app;
    QVERIFY(app.ready());
    MainWindow window(app.session);
    QVERIFY(window.load());
    // The sample account is "test", and each command clicked below is refused for it.
    QCOMPARE(app.session.curAccount, QStringLiteral("test"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QTest::mouseClick(window.topButtons().at(6), Qt::LeftButton); // 下载产品
    // The third non-separator collect entry leads to the collect refusal for this account.
    items(window.collectMenu()).at(2)->trigger();
    QTest::mouseClick(window.topButtons().at(7), Qt::LeftButton); // 上传产品
    // All three update entries are triggered in menu order, giving the last three refusals.
    for (QAction* item : items(window.updateMenu()))
        item->trigger();

    QCOMPARE(app.interaction.shown, (QStringList{downloadRefusal, collectRefusal, uploadRefusal,
                                                 checkStatusRefusal, freightRefusal, categoriesRefusal}));
    // A refused command still leaves the window idle, so later commands are not blocked.
    QVERIFY(!window.isBusy());
}

void TestMainWindow::batchEditNeedsTickedProducts() {
    test::AppFixture app;
    QVERIFY(app.ready());
    MainWindow window(app.session);
    QVERIFY(window.load());

    // With nothing ticked, the first batch entry stops at the prompt.
    items(window.batchMenu()).first()->trigger();
    QCOMPARE(app.interaction.shown, QStringList{QStringLiteral("请选择要批量修改的产品")});

    // With a product ticked the batch window's turn comes, without a message.
    app.session.selIdDic.set(QStringLiteral("1"), QStringLiteral("1"));
    // selIdDic holds ticked product ids as keys. With one entry the trigger goes on to the batch
    // window, and shown stays at its one earlier message.
    items(window.batchMenu()).first()->trigger();
    QCOMPARE(app.interaction.shown.size(), 1);
}

void TestMainWindow::batchMenuOpensTheChosenField() {
    test::AppFixture app;
    QVERIFY(app.ready());
    MainWindow window(app.session);
    QVERIFY(window.load());
    app.session.selIdDic.set(QStringLiteral("1"), QStringLiteral("1"));
    // Triggers every batch entry whose caption matches, then returns the BatchWindow that is a
    // direct child of the main window, or null if none opened.
    const auto choose = [&](const QString& title) {
        for (QAction* item : items(window.batchMenu())) {
            if (item->text() == title) item->trigger();
        }
        return window.findChild<BatchWindow*>(QString(), Qt::FindDirectChildrenOnly);
    };

    BatchWindow* batch = choose(QStringLiteral("产品标题"));
    QVERIFY(batch);
    // name1 is the field id behind this caption. The start box is filled so the field switch below
    // happens with text already entered.
    QCOMPARE(batch->selectedField(), QStringLiteral("name1"));
    batch->textPanel()->startBox()->setText(QStringLiteral("New "));

    // The window open, another field from the menu: that field, its panel empty.
    QCOMPARE(choose(QStringLiteral("每包数量")), batch);
    QCOMPARE(batch->selectedField(), QStringLiteral("lotnum"));
    QVERIFY(batch->numberPanel()->isVisibleTo(batch));
    QVERIFY(!batch->textPanel()->isVisibleTo(batch));
    // curtitle follows the caption chosen, not the field id.
    QCOMPARE(batch->curtitle, QStringLiteral("每包数量"));

    // The same field again keeps what the seller entered.
    batch->numberPanel()->operandBox()->setText(QStringLiteral("2"));
    // Choosing the field already shown keeps the operand typed in.
    QCOMPARE(choose(QStringLiteral("每包数量")), batch);
    QCOMPARE(batch->numberPanel()->operandBox()->text(), QStringLiteral("2"));
    // No message at any step, because a product was ticked before the first choice.
    QVERIFY(app.interaction.shown.isEmpty());
}

void TestMainWindow::otherCaptionsDoNothing() {
    test::AppFixture app;
    QVERIFY(app.ready());
    MainWindow window(app.session);
    QVERIFY(window.load());

    // A caption that matches no command shows nothing and opens nothing.
    window.runTopButton(QStringLiteral("快捷访问"));
    QVERIFY(app.interaction.shown.isEmpty());
    QVERIFY(app.interaction.opened.isEmpty());
    // A real account gets past the refusal: the upload itself wants ticked products.
    app.session.curAccount = QStringLiteral("shop1");
    // The account is checked first and the selection second; with nothing ticked, the upload ends
    // at its own prompt.
    window.runTopButton(QStringLiteral("上传产品"));
    QCOMPARE(app.interaction.shown, QStringList{QStringLiteral("请选择要上传的产品")});
    QVERIFY(!window.isBusy());
}

void TestMainWindow::backOfficeOpensInTheBrowser() {
    test::AppFixture app;
    QVERIFY(app.ready());
    // bohost is set before the window is built. The back-office path is appended to it after a
    // slash, as the expected address shows.
    app.session.settings.setValue(QStringLiteral("bohost"), QStringLiteral("http://127.0.0.1:8123"));
    MainWindow window(app.session);
    QVERIFY(window.load());

    window.runTopButton(QStringLiteral("Velmora后台"));
    // The address is expected in the interaction's opened list.
    QCOMPARE(
        app.interaction.opened,
        QStringList{QStringLiteral("http://127.0.0.1:8123/wsproduct/manageproduct/manageProductList.htm")});
}

void TestMainWindow::oneCommandAtATime() {
    // A session is built by hand on a temporary copy of the program folder, so that the reentrant
    // interaction can be installed as its interaction.
    QTemporaryDir folder;
    QVERIFY(test::copyProgramFolder(folder.path()));
    ReentrantInteraction interaction;
    Session session(folder.path());
    session.interaction = &interaction;
    MainWindow window(session);
    QVERIFY(window.load());

    // While the refusal is on screen, a second command is clicked.
    interaction.duringMessage = [&] {
        // Inside the refusal the first command is still running, so the window reports busy.
        QVERIFY(window.isBusy());
        // Both commands are expected to be dropped silently: shown ends up holding only the
        // download refusal, with no collect refusal or batch prompt.
        window.runCollectItem(QStringLiteral("淘宝网"));
        window.runBatchItem(QStringLiteral("产品标题"));
    };
    window.runTopButton(QStringLiteral("下载产品"));
    QCOMPARE(interaction.shown, QStringList{downloadRefusal});
    QVERIFY(!window.isBusy());

    // Once it has ended, commands run again.
    window.runCollectItem(QStringLiteral("淘宝网"));
    // After the first command ended, the same collect item reaches its own refusal.
    QCOMPARE(interaction.shown, (QStringList{downloadRefusal, collectRefusal}));
}

void TestMainWindow::captionAndStatusLine() {
    test::AppFixture app;
    QVERIFY(app.ready());
    // burl and tel feed the address and phone parts of the status line.
    app.session.settings.setValue(QStringLiteral("burl"), QStringLiteral("http://help.example"));
    app.session.settings.setValue(QStringLiteral("tel"), QStringLiteral("010-1234"));
    MainWindow window(app.session);
    QVERIFY(window.load());

    // The caption joins the program name and the current account with a hyphen.
    QCOMPARE(window.windowTitle(), QStringLiteral("Velmora - test"));
    window.resize(1280, 720);
    // Resized first so the saved screenshot has a fixed size.
    test::saveScreenshot(&window, QStringLiteral("grid"));
    // A system outside the Windows table shows its own name and version.
    const QString systemName = QSysInfo::prettyProductName();
    QVERIFY(!systemName.isEmpty());
    QCOMPARE(currentOperatingSystemName(), systemName);
    // Parts are joined with six spaces: account, program version, system name, address and phone.
    QCOMPARE(window.statusText(), QStringLiteral("当前账户：test      软件版本: ") + programVersion() +
                                      QStringLiteral("      操作系统: ") + systemName +
                                      QStringLiteral("      网址: http://help.example      电话: 010-1234"));
    // statusLineText takes the system name as an argument, so a Windows name can be checked on any
    // platform.
    QCOMPARE(
        statusLineText(app.session, QStringLiteral("Windows XP")),
        QStringLiteral("当前账户：test      软件版本: ") + programVersion() +
            QStringLiteral("      操作系统: Windows XP      网址: http://help.example      电话: 010-1234"));
}

void TestMainWindow::operatingSystemNames_data() {
    // Family, major and minor are stored as int; the OsFamily enum is cast in here and back in
    // operatingSystemNames.
    QTest::addColumn<int>("family");
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<QString>("name");
    const int nt = int(OsFamily::WindowsNT);
    const int w9x = int(OsFamily::Windows9x);
    QTest::newRow("95") << w9x << 4 << 0 << QStringLiteral("Windows 95");
    QTest::newRow("98") << w9x << 4 << 10 << QStringLiteral("Windows 98");
    QTest::newRow("Me") << w9x << 4 << 90 << QStringLiteral("Windows Mellinnium");
    QTest::newRow("NT 3") << nt << 3 << 51 << QStringLiteral("Windows NT 3.51");
    QTest::newRow("NT 4") << nt << 4 << 0 << QStringLiteral("Windows NT 4.0");
    QTest::newRow("2000") << nt << 5 << 0 << QStringLiteral("Windows 2000");
    QTest::newRow("XP") << nt << 5 << 1 << QStringLiteral("Windows XP");
    QTest::newRow("2003") << nt << 5 << 2 << QStringLiteral("Windows 2003");
    QTest::newRow("Vista") << nt << 6 << 0 << QStringLiteral("Windows Vista");
    QTest::newRow("7") << nt << 6 << 1 << QStringLiteral("Windows 7");
    // An NT version beyond the table, and a non-Windows family, are expected to give an empty
    // name.
    QTest::newRow("10") << nt << 10 << 0 << QString();
    QTest::newRow("other system") << int(OsFamily::Other) << 5 << 1 << QString();
}

void TestMainWindow::operatingSystemNames() {
    QFETCH(int, family);
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(QString, name);
    QCOMPARE(operatingSystemName(OsFamily(family), major, minor), name);
}

void TestMainWindow::fillsTheWorkArea() {
    test::AppFixture app;
    QVERIFY(app.ready());
    MainWindow window(app.session);
    QVERIFY(window.load());
    // showLoaded is expected to fill the primary screen's available area and, on first run, open
    // the account settings.
    window.showLoaded();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // frameGeometry includes the window frame, so the whole frame must match the available
    // geometry.
    QCOMPARE(window.frameGeometry(), QGuiApplication::primaryScreen()->availableGeometry());
    // The sample account is the only one: the account settings open on their own.
    QVERIFY(app.session.firstRun);
    // The settings window can appear a few event-loop turns later, so QTRY polls for it.
    QTRY_VERIFY(window.accountSettingsWindow() && window.accountSettingsWindow()->isVisible());
}

void TestMainWindow::unloadClosesAndCompacts() {
    test::AppFixture app;
    QVERIFY(app.ready());
    MainWindow window(app.session);
    QVERIFY(window.load());
    window.show();
    // A progress window left showing at close must be hidden by the unload without asking
    // anything.
    window.progressWindow()->showProgress(QStringLiteral("正在采集产品，请稍候…"), 3, 0);
    // The connections are open after load; all four are expected closed after close().
    QVERIFY(app.session.sysConn.isOpen());
    // A leftover of an interrupted compaction is removed and never taken for the file.
    const QString leftover = app.folder.filePath(QStringLiteral("data/sys1.jpg"));
    QFile junk(leftover);
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("junk");
    junk.close();
    // The spy is set up before close so the single unloaded emission is counted.
    QSignalSpy unloaded(&window, &MainWindow::unloaded);

    // close() returning true means the unload accepted the close event.
    QVERIFY(window.close());

    QCOMPARE(unloaded.count(), 1);
    QVERIFY(!window.isVisible());
    QVERIFY(!window.progressWindow()->isVisible());
    QVERIFY(!app.session.sysConn.isOpen());
    QVERIFY(!app.session.dataConn.isOpen());
    QVERIFY(!app.session.prodConn.isOpen());
    QVERIFY(!app.session.picConn.isOpen());
    // Definitions filled by load() are emptied on unload.
    QVERIFY(app.session.fieldDefs.isEmpty());
    QVERIFY(app.session.siteDefs.isEmpty());
    QVERIFY(!QFile::exists(leftover));
    // Compacted files are still the program's databases.
    Database sys;
    // The compacted file reopens with the session's password, and the single row in acc shows the
    // sample account was kept.
    QVERIFY(sys.open(app.folder.filePath(QStringLiteral("data/sys.jpg")), app.session.dbPassword()));
    QCOMPARE(sys.query(QStringLiteral("select acc from acc")).count(), 1);
    // The progress window did not ask: the main window's unload is no person's close.
    QVERIFY(app.interaction.shown.isEmpty());
}

void TestMainWindow::unusableConfigurationEndsTheStart() {
    test::AppFixture app;
    QVERIFY(app.ready());
    // Without fields.json the configuration cannot be loaded.
    QVERIFY(QFile::remove(app.folder.filePath(QStringLiteral("config/fields.json"))));
    MainWindow window(app.session);
    QSignalSpy unloaded(&window, &MainWindow::unloaded);

    // load() returns false and still emits unloaded once, the same end signal as a normal close.
    QVERIFY(!window.load());

    QCOMPARE(app.interaction.shown, QStringList{QStringLiteral("服务器正忙，连接失败，请重新启动软件。")});
    QCOMPARE(unloaded.count(), 1);
    // The accounts connection is left closed after the failed start.
    QVERIFY(!app.session.sysConn.isOpen());
}

// Another database file copied over the accounts file: the start names the
// file instead of opening the sample account.
void TestMainWindow::unreadableAccountsFileEndsTheStart() {
    test::AppFixture app;
    QVERIFY(app.ready());
    const QString accounts = app.folder.filePath(QStringLiteral("data/sys.jpg"));
    QVERIFY(QFile::remove(accounts));
    // The sample account's picture database is copied over sys.jpg. It is a database file, but it
    // has no acc table.
    QVERIFY(QFile::copy(app.folder.filePath(QStringLiteral("data/test/pic.jpg")), accounts));
    MainWindow window(app.session);
    QSignalSpy unloaded(&window, &MainWindow::unloaded);

    QVERIFY(!window.load());

    QCOMPARE(app.interaction.shown,
             QStringList{QStringLiteral("数据文件已损坏：") + accounts + QStringLiteral("（no such table: acc）")});
    QCOMPARE(unloaded.count(), 1);
    // The product connection is never opened when the accounts file fails.
    QVERIFY(!app.session.prodConn.isOpen());
}

void TestMainWindow::editorOpensFromTheGrid() {
    test::AppFixture app;
    QVERIFY(app.ready());
    MainWindow window(app.session);
    QVERIFY(window.load());
    // The description's browser has a suite of its own.
    List fields;
    // Settings list c is rebuilt without des, and set() writes the filtered list back before the
    // editor opens.
    for (const Value& id : app.session.settingsDoc.value(QStringLiteral("c")).toList().items()) {
        if (id.toText() != QStringLiteral("des")) fields.append(id);
    }
    app.session.settingsDoc.set(QStringLiteral("c"), fields);

    // A double click on a row opens the product.
    Q_EMIT window.productListWidget()->editRequested(2);
    auto* edit = window.findChild<EditWindow*>(QStringLiteral("edit"));
    QVERIFY(edit);
    QVERIFY(edit->isVisible());
    QCOMPARE(edit->id(), qint64(2));
    QVERIFY(!edit->control(QStringLiteral("name1"))->value().toText().isEmpty());

    // "新增产品" empties the same window.
    Q_EMIT window.productListWidget()->newProductRequested();
    // Still one EditWindow: a new product reuses it, with id 0 and an empty title.
    QCOMPARE(window.findChildren<EditWindow*>().size(), 1);
    QCOMPARE(edit->id(), qint64(0));
    QCOMPARE(edit->control(QStringLiteral("name1"))->value(), Value(QString()));

    // A save refreshes the grid through the main window and keeps its page.
    edit->editPro(2);
    // curPage is set to 1 before the save, so the refresh can be seen keeping it.
    app.session.curPage = 1;
    QSignalSpy saved(edit, &EditWindow::productSaved);
    edit->findChild<QPushButton*>(QStringLiteral("savb"))->click();
    // The save finishes within the click: the window is idle and the confirmation is recorded
    // right away.
    QVERIFY(!window.isBusy());
    QCOMPARE(app.interaction.shown, QStringList{QStringLiteral("产品保存成功")});
    QCOMPARE(saved.count(), 1);
    QCOMPARE(app.session.curPage, 1);

    // Closing hides it until the main window unloads.
    QVERIFY(!edit->close());
    window.close();
    // mustclose is expected to be set once the main window has closed.
    QVERIFY(edit->mustclose);
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
