/*
 * GUI and storage tests for seller accounts. They cover the account settings window and its grid,
 * saving accounts to the system database with their data and picture folders, choosing the default
 * account, and switching accounts from the main window while an editor is open or a back-office
 * sign-in is held. Each slot builds its own AppFixture on a fresh copy of the program folder,
 * which starts with the sample account "test". Each then calls openConnections or MainWindow::load
 * before any account work. Prompts go through ScriptedInteraction: its shown list records each
 * question and its answers queue supplies the replies, so tests assert exactly which questions
 * appeared.
 */
#include "accounts/accounts.h"
#include "accounts/gui/accountsettingswindow.h"
#include "accounts/gui/switchaccountwindow.h"
#include "appfixture.h"
#include "backoffice/login.h"
#include "common/http.h"
#include "startup/command.h"
#include "editor/gui/editwindow.h"
#include "editor/gui/fieldcontrol.h"
#include "editor/gui/input1.h"
#include "productlist/gui/searchbar.h"
#include "sandbox/sandbox.h"
#include "support/sandboxsession.h"
#include "support/scriptedbrowser.h"
#include "productlist/gui/productgrid.h"
#include "productlist/gui/productgridmodel.h"
#include "productlist/gui/productlistwidget.h"
#include "startup/accountselection.h"
#include "app/gui/mainwindow.h"
#include "startup/connections.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

using namespace velmora;

namespace {

// The confirmation saveChanges shows before writing. Tests compare the interaction's shown list
// against it.
const QString saveQuestion = QStringLiteral("确定要保存账户更改吗？");

// One row of the acc table as read back for assertions.
struct AccountsOnDisk {
    QString name;
    QString password;
    bool isDefault = false;
    bool isDelete = false;
};

// Reads the acc table in id order, so row 0 is the sample account and later rows follow in the
// order they were first saved. Deleted rows are included.
QList<AccountsOnDisk> storedAccounts(Database& sysConn) {
    QList<AccountsOnDisk> rows;
    RecordSet rs = sysConn.query(QStringLiteral("select * from acc order by id"));
    for (; !rs.atEnd(); rs.next())
        rows.append({rs.text(QStringLiteral("acc")), rs.text(QStringLiteral("pwd")),
                     rs.number(QStringLiteral("isdefault")) != 0,
                     rs.number(QStringLiteral("isdelete")) != 0});
    return rows;
}

// Only the names of storedAccounts, deleted rows included.
QStringList storedNames(Database& sysConn) {
    QStringList names;
    for (const AccountsOnDisk& row : storedAccounts(sysConn))
        names.append(row.name);
    return names;
}

// Adds a row the way a person does: the button, a typed name, a typed password.
void addTypedAccount(AccountSettingsWindow& window, const QString& name, const QString& password) {
    // addAccount appends a placeholder row. The last row is then renamed, and the password goes
    // into the password box, not a grid cell.
    window.addAccount();
    const int row = window.grid()->rowCount() - 1;
    window.grid()->item(row, AccountSettingsWindow::NameColumn)->setText(name);
    window.passwordBox()->setText(password);
}

// The question asked when a switch would drop unsaved editor changes.
const QString unsavedQuestion =
    QStringLiteral("产品编辑窗口中有未保存的修改，切换账户将放弃这些修改。确定要切换账户吗？");

// The title of a product as the account's own file holds it.
QString storedTitle(test::AppFixture& app, const QString& account, qint64 id) {
    // Opens the account's product.jpg with the session's database password. "<no file>" and "<no
    // row>" start with "<", which editorDuringASwitch rules out for a real title.
    Database products;
    if (!products.open(app.folder.filePath(QStringLiteral("data/") + account + QStringLiteral("/product.jpg")),
                       app.session.dbPassword()))
        return QStringLiteral("<no file>");
    const RecordSet rs = products.query(QStringLiteral("select name1 from prod where id=?"), {id});
    return rs.atEnd() ? QStringLiteral("<no row>") : rs.text(QStringLiteral("name1"));
}

// Drives the switch window the way a person does: choose the account by its text, then accept.
void switchTo(MainWindow& main, const QString& account) {
    main.showSwitchAccount();
    SwitchAccountWindow* switcher = main.switchAccountWindow();
    switcher->accounts()->setCurrentText(account);
    switcher->accept();
}

// Returns empty bytes when the file cannot be opened.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestAccounts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void gridShowsAccountsWithoutPasswords();
    void placeholderRowIsSkipped();
    void namesAreCleanedAndChecked_data();
    void namesAreCleanedAndChecked();
    void passwordBoxFollowsTheRow();
    void passwordBoxMasksThePassword();
    void oneDefault();
    void cancelSavesNothing();
    void existingAccountFilesAreKept();
    void sameNameInAnyCaseUpdatesOneRow();
    void reAddedInOtherCaseKeepsItsFolder();
    void savingOpensTheSwitchWindow();
    void switchingUpdatesCaptionStatusAndGrid();
    void cancellingTheSwitchKeepsTheAccount();
    void editorDuringASwitch_data();
    void editorDuringASwitch();
    void backOfficeLogsInAsTheNewAccount();
};

void TestAccounts::gridShowsAccountsWithoutPasswords() {
    test::AppFixture app;
    QVERIFY(app.ready());
    QVERIFY(openConnections(app.session));
    // saveAccounts returns the stored names in the order given, deleted ones included.
    QVERIFY(saveAccounts(app.session, {{QStringLiteral("shop1"), QStringLiteral("secret1"), true, false},
                                       {QStringLiteral("gone"), QStringLiteral("x"), false, true}}) ==
            (QStringList{QStringLiteral("shop1"), QStringLiteral("gone")}));

    AccountSettingsWindow window(app.session);
    QTableWidget* grid = window.grid();
    QCOMPARE(grid->rowCount(), 2); // the deleted account is not listed
    QCOMPARE(grid->horizontalHeaderItem(0)->text(), QStringLiteral("输入账户"));
    QCOMPARE(grid->horizontalHeaderItem(1)->text(), QStringLiteral("输入密码"));
    QCOMPARE(grid->horizontalHeaderItem(2)->text(), QStringLiteral("是否默认"));
    QCOMPARE(grid->horizontalHeaderItem(3)->text(), QStringLiteral("是否删除"));
    // Rows follow the acc table order, so the sample account is row 0 and shop1 is row 1. The
    // password column shows a fixed ten-asterisk mask, and the real password sits in the hidden
    // column.
    QCOMPARE(grid->item(1, AccountSettingsWindow::NameColumn)->text(), QStringLiteral("shop1"));
    QCOMPARE(grid->item(1, AccountSettingsWindow::PasswordColumn)->text(), QStringLiteral("**********"));
    QCOMPARE(grid->item(1, AccountSettingsWindow::DefaultColumn)->checkState(), Qt::Checked);
    QCOMPARE(grid->item(0, AccountSettingsWindow::DefaultColumn)->checkState(), Qt::Unchecked);
    QVERIFY(grid->isColumnHidden(AccountSettingsWindow::HiddenPasswordColumn));
    // The box is shown only while a password is being edited.
    QVERIFY(!window.passwordBox()->isVisible());
}

void TestAccounts::placeholderRowIsSkipped() {
    test::AppFixture app;
    QVERIFY(app.ready());
    QVERIFY(openConnections(app.session));
    AccountSettingsWindow window(app.session);
    window.show();

    // A new row gets the placeholder name and opens the empty password box over its password cell
    // straight away.
    window.addAccount();
    const int row = window.grid()->rowCount() - 1;
    QCOMPARE(window.grid()->item(row, AccountSettingsWindow::NameColumn)->text(),
             QStringLiteral("双击这里输入帐号"));
    QVERIFY(window.passwordBox()->isVisible());
    QVERIFY(window.passwordBox()->text().isEmpty());
    QCOMPARE(window.passwordBox()->geometry(),
             window.grid()->visualItemRect(window.grid()->item(row, AccountSettingsWindow::PasswordColumn)));

    // Saving asks once. The placeholder row is not stored, and no data folder is made for it.
    QVERIFY(window.saveChanges());
    QCOMPARE(app.interaction.shown, QStringList{saveQuestion});
    QCOMPARE(storedNames(app.session.sysConn), QStringList{QStringLiteral("test")});
    QVERIFY(!QFile::exists(app.folder.filePath(QStringLiteral("data/双击这里输入帐号"))));
}

void TestAccounts::namesAreCleanedAndChecked_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saved"); // empty: skipped
    // Blanks are removed everywhere, not only at the ends. Letters in any case, digits, dot,
    // underscore, hyphen and @ are allowed; a name with any other sign, or with nothing left, is
    // skipped. Passwords lose their blanks too, so " pass\tword " becomes "password".
    QTest::newRow("blanks inside") << QStringLiteral(" my shop 01 ") << QStringLiteral("myshop01");
    QTest::newRow("tabs and line breaks") << QStringLiteral("a\tb\r\nc\fd\ve") << QStringLiteral("abcde");
    QTest::newRow("mail address, any case")
        << QStringLiteral("Shop.Owner_1-a@Mail.com") << QStringLiteral("Shop.Owner_1-a@Mail.com");
    QTest::newRow("other sign") << QStringLiteral("bad#name") << QString();
    QTest::newRow("Chinese") << QStringLiteral("店铺") << QString();
    QTest::newRow("only blanks") << QStringLiteral("  \t ") << QString();
}

void TestAccounts::namesAreCleanedAndChecked() {
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    test::AppFixture app;
    QVERIFY(app.ready());
    QVERIFY(openConnections(app.session));
    AccountSettingsWindow window(app.session);
    window.show();

    addTypedAccount(window, typed, QStringLiteral(" pass\tword "));
    QVERIFY(window.saveChanges());

    const QList<AccountsOnDisk> rows = storedAccounts(app.session.sysConn);
    // A skipped name leaves only the sample account in the table.
    if (saved.isEmpty()) {
        QCOMPARE(rows.size(), 1);
        return;
    }
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(1).name, saved);
    QCOMPARE(rows.at(1).password, QStringLiteral("password"));
    // A saved account gets product.jpg and pic.jpg under data/<name>, plus a folder under image/.
    QVERIFY(
        QFile::exists(app.folder.filePath(QStringLiteral("data/") + saved + QStringLiteral("/product.jpg"))));
    QVERIFY(QFile::exists(app.folder.filePath(QStringLiteral("data/") + saved + QStringLiteral("/pic.jpg"))));
    QVERIFY(QFileInfo(app.folder.filePath(QStringLiteral("image/") + saved)).isDir());
}

void TestAccounts::passwordBoxFollowsTheRow() {
    test::AppFixture app;
    QVERIFY(app.ready());
    QVERIFY(openConnections(app.session));
    QVERIFY(!saveAccounts(app.session, {{QStringLiteral("shop1"), QStringLiteral("old"), false, false}})
                 .isEmpty());
    AccountSettingsWindow window(app.session);
    window.show();
    QTableWidget* grid = window.grid();

    // The box opens with the row's password and keeps what is typed when the
    // current cell moves on.
    window.editPassword(1);
    QCOMPARE(window.passwordBox()->text(), QStringLiteral("old"));
    window.passwordBox()->setText(QStringLiteral("new"));
    // Moving the current cell hides the box and copies its text into the hidden column, while the
    // visible cell stays masked.
    grid->setCurrentCell(0, AccountSettingsWindow::NameColumn);
    QVERIFY(!window.passwordBox()->isVisible());
    QCOMPARE(grid->item(1, AccountSettingsWindow::HiddenPasswordColumn)->text(), QStringLiteral("new"));
    QCOMPARE(grid->item(1, AccountSettingsWindow::PasswordColumn)->text(), QStringLiteral("**********"));

    // Starting to edit the password column opens the box instead of an editor.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect cell = grid->visualItemRect(grid->item(0, AccountSettingsWindow::PasswordColumn));
    grid->setCurrentCell(0, AccountSettingsWindow::PasswordColumn);
    // F2 starts an edit on the password cell. The window shows the box over the cell instead of
    // opening an item editor.
    QTest::keyClick(grid, Qt::Key_F2);
    QVERIFY(window.passwordBox()->isVisible());
    QVERIFY(!grid->isPersistentEditorOpen(grid->item(0, AccountSettingsWindow::PasswordColumn)));
    QCOMPARE(window.passwordBox()->geometry(), cell);

    QVERIFY(window.saveChanges());
    // Row 1 is shop1, and its stored password is the one typed into the box.
    QCOMPARE(storedAccounts(app.session.sysConn).at(1).password, QStringLiteral("new"));
}

void TestAccounts::passwordBoxMasksThePassword() {
    test::AppFixture app;
    QVERIFY(app.ready());
    QVERIFY(openConnections(app.session));
    QVERIFY(!saveAccounts(app.session, {{QStringLiteral("shop1"), QStringLiteral("secret"), false, false}})
                 .isEmpty());
    AccountSettingsWindow window(app.session);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    window.editPassword(1);
    QLineEdit* box = window.passwordBox();
    QVERIFY(box->isVisible());
    // The box echoes in password mode, so neither the loaded nor the typed password appears in
    // displayText.
    QCOMPARE(box->echoMode(), QLineEdit::Password);
    QVERIFY(!box->displayText().contains(QStringLiteral("secret")));

    // Typing still works and is what gets saved.
    box->selectAll();
    // The text was selected first, so typing replaces the old password.
    QTest::keyClicks(box, QStringLiteral("typed1"));
    QVERIFY(!box->displayText().contains(QStringLiteral("typed1")));
    QVERIFY(window.saveChanges());
    QCOMPARE(storedAccounts(app.session.sysConn).at(1).password, QStringLiteral("typed1"));
}

void TestAccounts::oneDefault() {
    test::AppFixture app;
    QVERIFY(app.ready());
    QVERIFY(openConnections(app.session));
    AccountSettingsWindow window(app.session);
    window.show();
    addTypedAccount(window, QStringLiteral("first"), QStringLiteral("1"));
    addTypedAccount(window, QStringLiteral("second"), QStringLiteral("2"));
    QTableWidget* grid = window.grid();

    // A click into the middle of the cell ticks its box.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect cell = grid->visualItemRect(grid->item(1, AccountSettingsWindow::DefaultColumn));
    // The rows are test, first and second. A click in the centre of the cell ticks row 1; ticking
    // row 2 in code then unticks the others, so a single default remains.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(grid->item(1, AccountSettingsWindow::DefaultColumn)->checkState(), Qt::Checked);
    grid->item(2, AccountSettingsWindow::DefaultColumn)->setCheckState(Qt::Checked);
    QCOMPARE(grid->item(0, AccountSettingsWindow::DefaultColumn)->checkState(), Qt::Unchecked);
    QCOMPARE(grid->item(1, AccountSettingsWindow::DefaultColumn)->checkState(), Qt::Unchecked);
    QCOMPARE(grid->item(2, AccountSettingsWindow::DefaultColumn)->checkState(), Qt::Checked);
    // Unticking leaves the others as they are.
    grid->item(2, AccountSettingsWindow::DefaultColumn)->setCheckState(Qt::Unchecked);
    // Ticking row 2 again after the untick makes it the single default before saving.
    grid->item(2, AccountSettingsWindow::DefaultColumn)->setCheckState(Qt::Checked);
    QVERIFY(window.saveChanges());

    // At the next start exactly that account is chosen.
    const AccountChoice next = selectAccount(app.session.sysConn);
    // selectAccount picks the ticked row and returns its password along with it.
    QCOMPARE(next.account, QStringLiteral("second"));
    QCOMPARE(next.password, QStringLiteral("2"));
    QVERIFY(!next.firstRun);
}

void TestAccounts::cancelSavesNothing() {
    test::AppFixture app;
    QVERIFY(app.ready());
    QVERIFY(openConnections(app.session));
    // Queued before the window opens, so the save question is answered with Cancel.
    app.interaction.answers.enqueue(Interaction::Answer::Cancel);
    AccountSettingsWindow window(app.session);
    window.show();
    QSignalSpy saved(&window, &AccountSettingsWindow::saved);
    addTypedAccount(window, QStringLiteral("shop1"), QStringLiteral("pw"));

    // After the cancel, saveChanges returns false, writes nothing, emits no saved signal and
    // leaves the window open.
    QVERIFY(!window.saveChanges());

    QCOMPARE(app.interaction.shown, QStringList{saveQuestion});
    QCOMPARE(storedNames(app.session.sysConn), QStringList{QStringLiteral("test")});
    QCOMPARE(saved.count(), 0);
    QVERIFY(window.isVisible());
}

void TestAccounts::existingAccountFilesAreKept() {
    test::AppFixture app;
    QVERIFY(app.ready());
    QVERIFY(openConnections(app.session));
    // The sample account's products stay when it is saved again.
    const QString testProducts = app.folder.filePath(QStringLiteral("data/test/product.jpg"));
    // Read before saving and required to be non-empty, so the later comparison shows the file
    // survived rather than two unreadable files matching.
    const QByteArray before = readFile(testProducts);
    QVERIFY(!before.isEmpty());
    AccountSettingsWindow window(app.session);
    window.show();
    addTypedAccount(window, QStringLiteral("shop2"), QStringLiteral("pw"));
    QVERIFY(window.saveChanges());

    QCOMPARE(readFile(testProducts), before);
    QCOMPARE(storedNames(app.session.sysConn),
             (QStringList{QStringLiteral("test"), QStringLiteral("shop2")}));
    // A new account starts from the empty templates.
    QCOMPARE(readFile(app.folder.filePath(QStringLiteral("data/shop2/product.jpg"))),
             readFile(app.folder.filePath(QStringLiteral("data/product.jpg"))));
}

void TestAccounts::sameNameInAnyCaseUpdatesOneRow() {
    test::AppFixture app;
    QVERIFY(app.ready());
    QVERIFY(openConnections(app.session));
    // Names are matched without regard to case. Both grid rows update one stored row, and both
    // entries of the returned list carry the stored spelling "Shop".
    const QStringList saved =
        saveAccounts(app.session, {{QStringLiteral("Shop"), QStringLiteral("a"), false, false},
                                   {QStringLiteral("shop"), QStringLiteral("b"), true, false}});
    QCOMPARE(saved, (QStringList{QStringLiteral("Shop"), QStringLiteral("Shop")}));
    const QList<AccountsOnDisk> rows = storedAccounts(app.session.sysConn);
    QCOMPARE(rows.size(), 2);
    // The row keeps the spelling it was stored with; the later grid row wins the rest.
    QCOMPARE(rows.at(1).name, QStringLiteral("Shop"));
    QCOMPARE(rows.at(1).password, QStringLiteral("b"));
    QVERIFY(rows.at(1).isDefault);

    // Deleting marks the row and keeps its files; saving it again brings it back.
    QVERIFY(
        !saveAccounts(app.session, {{QStringLiteral("shop"), QStringLiteral("b"), false, true}}).isEmpty());
    // isDelete is set but the row and its data folder stay. loadAccounts leaves the row out, so
    // only the sample account is listed.
    QVERIFY(storedAccounts(app.session.sysConn).at(1).isDelete);
    QVERIFY(QFile::exists(app.folder.filePath(QStringLiteral("data/Shop/product.jpg"))));
    QCOMPARE(loadAccounts(app.session.sysConn).size(), 1);
}

void TestAccounts::reAddedInOtherCaseKeepsItsFolder() {
    test::AppFixture app;
    QVERIFY(app.ready());
    QVERIFY(openConnections(app.session));
    QCOMPARE(saveAccounts(app.session, {{QStringLiteral("shop2"), QStringLiteral("a"), false, false}}),
             QStringList{QStringLiteral("shop2")});
    // A product of the account, so that an empty new folder would show.
    const QString products = app.folder.filePath(QStringLiteral("data/shop2/product.jpg"));
    // The new account's empty product file is replaced with the sample one, so a freshly created
    // folder would show by its content.
    QVERIFY(QFile::remove(products));
    QVERIFY(QFile::copy(app.folder.filePath(QStringLiteral("data/test/product.jpg")), products));
    QVERIFY(
        !saveAccounts(app.session, {{QStringLiteral("shop2"), QStringLiteral("a"), false, true}}).isEmpty());

    // Saving "SHOP2" after the deletion revives the stored "shop2" row and returns that spelling.
    // No SHOP2 folders are created.
    QCOMPARE(saveAccounts(app.session, {{QStringLiteral("SHOP2"), QStringLiteral("b"), false, false}}),
             QStringList{QStringLiteral("shop2")});

    QCOMPARE(storedNames(app.session.sysConn),
             (QStringList{QStringLiteral("test"), QStringLiteral("shop2")}));
    QVERIFY(!QFileInfo::exists(app.folder.filePath(QStringLiteral("data/SHOP2"))));
    QVERIFY(!QFileInfo::exists(app.folder.filePath(QStringLiteral("image/SHOP2"))));
    QCOMPARE(readFile(products), readFile(app.folder.filePath(QStringLiteral("data/test/product.jpg"))));
    // Switching to it opens its own products.
    app.session.curAccount = loadAccounts(app.session.sysConn).at(1).name;
    // changeA opens the account named in curAccount. The non-empty products query shows that the
    // kept file is the one opened.
    QVERIFY(changeA(app.session));
    QVERIFY(app.session.prodConn.query(QStringLiteral("select id from prod")).count() > 0);
}

void TestAccounts::savingOpensTheSwitchWindow() {
    test::AppFixture app;
    QVERIFY(app.ready());
    MainWindow main(app.session);
    // load opens the session on the sample account.
    QVERIFY(main.load());
    main.showAccountSettings();
    // A QPointer, so it turns null once the window is deleted after saving.
    QPointer<AccountSettingsWindow> settings = main.accountSettingsWindow();
    QVERIFY(settings);
    addTypedAccount(*settings, QStringLiteral("shop3"), QStringLiteral("pw"));

    QVERIFY(settings->saveChanges());

    QTRY_VERIFY(!settings); // closed and gone
    SwitchAccountWindow* switcher = main.switchAccountWindow();
    QVERIFY(switcher && switcher->isVisible());
    QCOMPARE(switcher->accounts()->count(), 2);
    QCOMPARE(switcher->accounts()->currentText(), QStringLiteral("shop3")); // the last one
    // Saving only offers the switch; the current account stays the same until a switch is
    // accepted.
    QCOMPARE(app.session.curAccount, QStringLiteral("test"));
}

void TestAccounts::switchingUpdatesCaptionStatusAndGrid() {
    test::AppFixture app;
    QVERIFY(app.ready());
    MainWindow main(app.session);
    QVERIFY(main.load());
    QVERIFY(!saveAccounts(app.session, {{QStringLiteral("shop2"), QStringLiteral("pw2"), false, false}})
                 .isEmpty());
    ProductGridModel* grid = main.productListWidget()->grid()->gridModel();
    // The sample account holds five products.
    QCOMPARE(grid->rowCount(), 5);
    // A selection and a title filter are set so the switch can be seen clearing both.
    app.session.selIdDic.set(QStringLiteral("1"), QStringLiteral("1"));
    app.session.whereSql.title = QStringLiteral("dress");
    Input1* searchTitle = main.productListWidget()->searchBar()->titleBox();
    searchTitle->setValue(QStringLiteral("dress"));

    main.showSwitchAccount();
    SwitchAccountWindow* switcher = main.switchAccountWindow();
    QVERIFY(switcher);
    QCOMPARE(switcher->accounts()->currentText(), QStringLiteral("shop2"));
    // The switch window preselects the last account, shop2, so clicking OK switches to it.
    QTest::mouseClick(switcher->okButton(), Qt::LeftButton);

    QCOMPARE(app.session.curAccount, QStringLiteral("shop2"));
    QCOMPARE(app.session.curPassword, QStringLiteral("pw2"));
    QCOMPARE(main.windowTitle(), QStringLiteral("Velmora - shop2"));
    QVERIFY(main.statusText().startsWith(QStringLiteral("当前账户：shop2      软件版本: ")));
    // The grid reloads from shop2's empty product file, and the selection, filter and search box
    // are all reset.
    QCOMPARE(grid->rowCount(), 0);
    QVERIFY(app.session.selIdDic.isEmpty());
    QVERIFY(app.session.whereSql.isEmpty());
    QCOMPARE(searchTitle->text(), QString()); // the box shows no search the grid does not apply
    QVERIFY(app.session.prodConn.path().endsWith(QStringLiteral("data/shop2/product.jpg")));
    // The switch window goes away after accepting, but not at once, so QTRY_VERIFY waits for it.
    QTRY_VERIFY(!main.switchAccountWindow());

    // And back: the sample products show again.
    main.showSwitchAccount();
    // Index 0 is the sample account "test".
    main.switchAccountWindow()->accounts()->setCurrentIndex(0);
    main.switchAccountWindow()->accept();
    QCOMPARE(main.windowTitle(), QStringLiteral("Velmora - test"));
    QCOMPARE(grid->rowCount(), 5);
    // No question is shown, because no editor is open.
    QVERIFY(app.interaction.shown.isEmpty());
}

void TestAccounts::cancellingTheSwitchKeepsTheAccount() {
    test::AppFixture app;
    QVERIFY(app.ready());
    MainWindow main(app.session);
    QVERIFY(main.load());
    // An account with an empty password is still listed for switching.
    QVERIFY(!saveAccounts(app.session, {{QStringLiteral("shop2"), QString(), false, false}}).isEmpty());

    main.showSwitchAccount();
    // Cancel closes the window without changing the account, title or grid.
    QTest::mouseClick(main.switchAccountWindow()->cancelButton(), Qt::LeftButton);

    QTRY_VERIFY(!main.switchAccountWindow());
    QCOMPARE(app.session.curAccount, QStringLiteral("test"));
    QCOMPARE(main.windowTitle(), QStringLiteral("Velmora - test"));
    QCOMPARE(main.productListWidget()->grid()->gridModel()->rowCount(), 5);
}

// Both accounts hold the sample products under the same ids, as after a
// download into a second account: a save into the wrong file would show.
void TestAccounts::editorDuringASwitch_data() {
    QTest::addColumn<bool>("edited");
    QTest::addColumn<bool>("leave"); // the answer to the question about unsaved changes
    QTest::addColumn<QStringList>("asked");
    QTest::newRow("nothing edited: no question") << false << true << QStringList();
    QTest::newRow("edits dropped") << true << true << QStringList{unsavedQuestion};
    QTest::newRow("edits kept: no switch") << true << false << QStringList{unsavedQuestion};
}

void TestAccounts::editorDuringASwitch() {
    QFETCH(bool, edited);
    QFETCH(bool, leave);
    QFETCH(QStringList, asked);
    test::AppFixture app;
    QVERIFY(app.ready());
    MainWindow main(app.session);
    QVERIFY(main.load());
    QVERIFY(!saveAccounts(app.session, {{QStringLiteral("shop2"), QStringLiteral("pw2"), false, false}})
                 .isEmpty());
    // The samples are sold by the piece with a lot of 1, which the hidden lot field refuses.
    QVERIFY(app.session.prodConn.exec(QStringLiteral("update prod set lotnum='2'")));
    const QString shop2File = app.folder.filePath(QStringLiteral("data/shop2/product.jpg"));
    // shop2's product file and pictures become copies of the sample account's, so the same ids
    // exist in both files.
    QVERIFY(QFile::remove(shop2File));
    QVERIFY(QFile::copy(app.folder.filePath(QStringLiteral("data/test/product.jpg")), shop2File));
    const QDir pictures(app.folder.filePath(QStringLiteral("image/test")));
    for (const QString& picture : pictures.entryList(QDir::Files))
        QVERIFY(QFile::copy(pictures.filePath(picture), app.folder.filePath(QStringLiteral("image/shop2/") + picture)));
    // The form without the description, whose browser has a suite of its own.
    List form;
    // Rebuilds the list stored under "c" without its "des" entry.
    for (const Value& field : app.session.settingsDoc.value(QStringLiteral("c")).toList().items()) {
        if (field.toText() != QLatin1StringView("des")) form.append(field);
    }
    app.session.settingsDoc.set(QStringLiteral("c"), form);
    // The lowest product id, which exists in both files.
    const qint64 id = app.session.prodConn.query(QStringLiteral("select id from prod order by id")).number(QStringLiteral("id"));
    const QString title = storedTitle(app, QStringLiteral("test"), id);
    QVERIFY(!title.startsWith(u'<'));

    // Emitted the way the list widget would, which makes the main window open its editor named
    // "edit".
    Q_EMIT main.productListWidget()->editRequested(id);
    auto* edit = main.findChild<EditWindow*>(QStringLiteral("edit"));
    QVERIFY(edit && edit->isVisible());
    QCOMPARE(edit->control(QStringLiteral("name1"))->value(), Value(title));
    // Only the edited rows change the title, and that change is what makes the switch ask.
    if (edited) edit->control(QStringLiteral("name1"))->setValue(QStringLiteral("Edited as test"));
    // Queued in every row; when nothing was edited, nothing is asked and the answer goes unused.
    app.interaction.answers.enqueue(leave ? Interaction::Answer::Ok : Interaction::Answer::Cancel);

    switchTo(main, QStringLiteral("shop2"));

    QCOMPARE(app.interaction.shown, asked);
    QCOMPARE(app.session.curAccount, leave ? QStringLiteral("shop2") : QStringLiteral("test"));
    // Leaving closes the editor, while keeping the edits keeps it open and the account unchanged.
    QCOMPARE(edit->isVisible(), !leave);
    // The switch writes to neither file, whatever the answer.
    QCOMPARE(storedTitle(app, QStringLiteral("test"), id), title);
    QCOMPARE(storedTitle(app, QStringLiteral("shop2"), id), title);
    if (!leave) return;

    // A save from the old account's product, however it comes, writes nowhere.
    app.interaction.shown.clear();
    // The editor still holds the test account's product. Saving it is refused with a message
    // naming that account, and both files stay unchanged.
    edit->saveEdits();
    QCOMPARE(app.interaction.shown, QStringList{QStringLiteral("该产品属于账户test，当前账户已切换，未能保存。")});
    QCOMPARE(storedTitle(app, QStringLiteral("test"), id), title);
    QCOMPARE(storedTitle(app, QStringLiteral("shop2"), id), title);

    // The new account's own product saves into its own file only.
    app.interaction.shown.clear();
    // Reopening the same id now loads it from shop2, and the editor reports shop2 as its account.
    Q_EMIT main.productListWidget()->editRequested(id);
    QVERIFY(edit->isVisible());
    QCOMPARE(edit->account(), QStringLiteral("shop2"));
    edit->control(QStringLiteral("name1"))->setValue(QStringLiteral("Edited as shop2"));
    // This save reports success and changes only shop2's file.
    edit->saveEdits();
    QCOMPARE(app.interaction.shown, QStringList{QStringLiteral("产品保存成功")});
    QCOMPARE(storedTitle(app, QStringLiteral("shop2"), id), QStringLiteral("Edited as shop2"));
    QCOMPARE(storedTitle(app, QStringLiteral("test"), id), title);
}

// The back office answers for the account of its session cookie: after a
// switch the old sign-in must be gone, so the next command signs in anew.
void TestAccounts::backOfficeLogsInAsTheNewAccount() {
    // A local sandbox server; the session's network is pointed at it before any sign-in.
    sandbox::Sandbox box;
    QVERIFY(box.start());
    test::AppFixture app;
    QVERIFY(app.ready());
    QVERIFY(openConnections(app.session));
    test::pointSessionAtSandbox(app.session, box);
    const QString seller(sandbox::demoSellerAccount);
    const QString staff(sandbox::demoStaffAccount);
    QVERIFY(!saveAccounts(app.session, {{seller, QString(sandbox::demoSellerPassword), false, false},
                                        {staff, QString(sandbox::demoStaffPassword), false, false}})
                 .isEmpty());
    // The session's browser is set to a ScriptedBrowser on the same network for the sign-ins.
    test::ScriptedBrowser browser(app.session.network);
    app.session.browser = &browser;
    test::RecordingProgress progress;
    NoGrid grid;
    CommandContext cx{app.session, app.interaction, progress, grid};
    const LoginWaits fast{5, 0.02};

    app.session.curAccount = seller;
    app.session.curPassword = QString(sandbox::demoSellerPassword);
    // Signs in as the seller first, so a seller sign-in is held when the switch comes.
    QVERIFY(changeA(app.session));
    QVERIFY(ensureLogin(cx, fast));
    QVERIFY(checkPageNamesAccount(app.session));

    app.session.curAccount = staff;
    app.session.curPassword = QString(sandbox::demoStaffPassword);
    QVERIFY(changeA(app.session));
    // The records are cleared after the first sign-in, so only the second one's requests are
    // examined.
    box.clearRecords();
    QVERIFY(ensureLogin(cx, fast));

    QCOMPARE(app.interaction.shown, QStringList());
    QStringList signIns;
    for (const auto& request : box.backOfficeRequests()) {
        // Only POSTs to /login.do count as sign-ins, and their bodies are collected.
        if (request.method == "POST" && request.target == "/login.do") signIns.append(QString::fromLatin1(request.body));
    }
    // There is exactly one sign-in, as staff, with "@" percent-encoded as %40; the seller's
    // sign-in is not reused.
    QCOMPARE(signIns, QStringList{QStringLiteral("loginId=staff%40shop.com&password=staff2026")});
    // The login check page now names the staff account and not the seller.
    const QString checkPage = httpGet(app.session.network, loginCheckUrl(app.session), QString(), false);
    QVERIFY(checkPage.contains(staff));
    QVERIFY(!checkPage.contains(seller));
    // Two sign-ins over the whole run: the seller's first, then the staff's.
    QCOMPARE(box.signInCount(), 2);
}

// These tests open windows, so QTEST_MAIN creates a full application.
QTEST_MAIN(TestAccounts)
#include "tst_accounts.moc"
