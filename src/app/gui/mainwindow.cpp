/*
 * Drives the program's main window from start to end. load opens the connections and
 * configuration, then builds the top buttons and menus from the session's documents and loads the
 * first page; showLoaded puts it on screen; unload compacts the databases, empties the documents
 * and closes its windows. Top-button clicks find their command in dispatch_ by caption, and those
 * and most menu items go through runGuarded to the session's command runner. The window lends
 * itself and its progress window to the session and takes them back when destroyed, and an account
 * switch ends in changeA, which reloads everything for the new account.
 */
#include "app/gui/mainwindow.h"

#include "accounts/accounts.h"
#include "accounts/gui/accountsettingswindow.h"
#include "accounts/gui/switchaccountwindow.h"
#include "backoffice/gui/webbrowser.h"
#include "collect/collectmessages.h"
#include "common/gui/twips.h"
#include "common/interaction.h"
#include "editor/gui/input1.h"
#include "productlist/gui/productlistwidget.h"
#include "productlist/gui/searchbar.h"
#include "productlist/titleindexwarmup.h"
#include "startup/configuration.h"
#include "startup/gui/progresswindow.h"
#include "app/gui/statusline.h"
#include "startup/session.h"
#include "startup/connections.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace velmora {

namespace {

// The top buttons sit in one row of fixed-size cells measured in twips and converted by
// twipsToPixels; button i starts at i * 1100 twips, so the third (i = 2) starts at 2200.
constexpr int topButtonWidth = 1100; // twips
constexpr int topButtonHeight = 950; // twips

const QString downloadRefusal = QStringLiteral("当前账户是测试账户，不能下载，请先在账户管理中设置您的账户");
// Shown when a batch item is chosen while selIdDic, the set of ticked products, is empty.
const QString nothingTickedForBatch = QStringLiteral("请选择要批量修改的产品");
// Told at close for each database file the compaction left untouched.
const QString damagedDatabase = QStringLiteral("数据库文件已损坏，未做压缩，请先备份该文件：\n");

// These captions are also what runUpdateItem compares against, so changing a text changes both the
// menu item and which command it reaches.
const QString updateCheckItem = QStringLiteral("更新产品审核状态");
const QString updateBaseItem = QStringLiteral("更新运费模板和产品组");
const QString updateCateItem = QStringLiteral("更新类目及属性");

// Buttons that open a menu or lead outside the program look different.
bool hasButtonStyleOne(qsizetype position) {
    // Positions are zero-based indices into the configured button list, so the third, sixth and
    // seventh buttons get buttonStyle 1, a property a style sheet can select on.
    return position == 2 || position == 5 || position == 6;
}

} // namespace

// Only what does not depend on the configuration is built here: product list, tabs, dispatch table
// and update menu; load builds the rest once the documents exist.
MainWindow::MainWindow(Session& session, QWidget* parent)
    : QMainWindow(parent), session_(session), topBar_(new QWidget), tabs_(new QTabWidget),
      status_(new QLabel), batchedit_(new QMenu(this)), grappro_(new QMenu(this)),
      updatedata_(new QMenu(this)), progress_(std::make_unique<ProgressWindow>(*session.interaction, this, &session.commands)) {
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QString::fromUtf16(productName));
    batchedit_->setObjectName(QStringLiteral("batchedit"));
    grappro_->setObjectName(QStringLiteral("grappro"));
    updatedata_->setObjectName(QStringLiteral("updatedata"));
    // The session keeps raw pointers to the progress window and to this window as its grid; the
    // destructor clears them only while they still point here.
    session_.progress = progress_.get();
    session_.grid = this;

    topBar_->setObjectName(QStringLiteral("topBar"));
    topBar_->setAttribute(Qt::WA_StyledBackground);
    // The bar's height equals one button's height because the buttons are placed by absolute
    // geometry, not by a layout.
    topBar_->setFixedHeight(twipsToPixels(topButtonHeight));

    productList_ = new ProductListWidget(session_);
    // Created here but started only in showLoaded and changeA, after the data is loaded.
    titleWarmUp_ = new TitleIndexWarmUp(session_.prodConn, this);
    tabs_->addTab(productList_, QStringLiteral("产品列表"));
    // Product-list requests take the same runGuarded path as the top buttons.
    connect(productList_, &ProductListWidget::editRequested, this,
            [this](qint64 id) { runGuarded([this, id] { showEditor(id); }); });
    connect(productList_, &ProductListWidget::newProductRequested, this,
            [this] { runGuarded([this] { showNewProduct(); }); });
    connect(productList_, &ProductListWidget::exportRequested, this,
            [this] { runGuarded([this] { exportProducts(); }); });
    connect(productList_, &ProductListWidget::importRequested, this,
            [this] { runGuarded([this] { importProducts(); }); });
    connect(productList_, &ProductListWidget::loginRequested, this,
            [this] { runGuarded([this] { showBackOfficeLogin(); }); });

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(topBar_);
    layout->addWidget(tabs_, 1);
    // The window fills the work area whatever its size; what does not fit is cut off.
    central->setMinimumSize(1, 1);
    setCentralWidget(central);
    statusBar()->addWidget(status_, 1);

    // Keys are button captions as the settings document gives them; runTopButton looks a caption
    // up here and ignores captions with no entry.
    dispatch_.insert(QStringLiteral("账户管理"), [this](QToolButton*) { showAccountSettings(); });
    dispatch_.insert(QStringLiteral("切换账户"), [this](QToolButton*) { showSwitchAccount(); });
    // Opens the product list page on the configured back office host outside the program; no
    // command window is involved.
    dispatch_.insert(QStringLiteral("Velmora后台"), [this](QToolButton*) {
        session_.interaction->openExternal(session_.settings.value(Settings::backOfficeHost) +
                                           QString::fromUtf16(productListPage));
    });
    dispatch_.insert(QStringLiteral("批量修改"),
                     [this](QToolButton*) { popUp(batchedit_, QStringLiteral("批量修改")); });
    dispatch_.insert(QStringLiteral("采集搬家"),
                     [this](QToolButton*) { popUp(grappro_, QStringLiteral("采集搬家")); });
    dispatch_.insert(QStringLiteral("更新数据"),
                     [this](QToolButton*) { popUp(updatedata_, QStringLiteral("更新数据")); });
    // The test account is refused before any download window opens.
    dispatch_.insert(QStringLiteral("下载产品"), [this](QToolButton*) {
        if (!refuseTestAccount(downloadRefusal)) showDownloadWindow();
    });
    dispatch_.insert(QStringLiteral("上传产品"), [this](QToolButton*) { uploadProducts(); });

    // The update menu's items are fixed, unlike the batch and collect menus, so it is built once
    // here rather than in load.
    buildUpdateMenu();
}

MainWindow::~MainWindow() {
    // Each pointer is cleared only when it still points at this window's objects, so a session
    // already repointed elsewhere keeps its value.
    if (session_.progress == progress_.get()) session_.progress = nullptr;
    if (session_.grid == this) session_.grid = nullptr;
    if (session_.browser == browser_.get()) session_.browser = nullptr;
}

bool MainWindow::load() {
    QString damage;
    bool ok = openConnections(session_, &damage);
    // openConnections may fill damage; if it stays empty, the generic configuration failure text
    // is what a failure shows.
    QString failure = damage.isEmpty() ? QString::fromUtf16(configurationFailureMessage) : damage;
    if (ok) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        // The configuration receives the screen width in twips; with no primary screen it receives
        // 0.
        const int screenWidthTwips = screen ? int(pixelsToTwips(screen->geometry().width())) : 0;
        ConfigurationResult configuration = loadConfiguration(
            session_.network, session_.settings, session_.curAccount, session_.programFolder, screenWidthTwips);
        ok = configuration.ok;
        // A configuration error replaces the earlier message; it is shown only if ok ends false.
        if (!configuration.error.isEmpty()) failure = configuration.error;
        // The documents move into the session only on success; the build steps below read them
        // there.
        if (ok) session_.setDocuments(std::move(configuration.documents));
    }
    if (!ok) {
        session_.interaction->message(failure);
        // close runs closeEvent, so unload follows just as on a normal exit.
        close();
        return false;
    }

    // The build steps read the documents just stored; refreshBasedic runs before loadData, and the
    // caption and status line are set last from the loaded session.
    applySkin();
    fillWorkArea();
    buildTopButtons();
    buildBatchMenu();
    buildCollectMenu();
    refreshBasedic();
    loadData();
    updateCaptionAndStatus();
    return true;
}

void MainWindow::showLoaded() {
    // A window manager adds the frame only after the window is shown, so a
    // geometry set before leaves the title bar above the screen. Maximised,
    // the window manager itself fills the work area, frame included.
    showMaximized();
    // Title index warm-up starts only once the window is on screen.
    titleWarmUp_->start();
    // On a first run the account settings open at once; saving there leads to the switch window
    // through its saved signal.
    if (session_.firstRun) showAccountSettings();
}

void MainWindow::bringForward() {
    if (unloaded_) return;
    // Hidden, minimised, or left unmapped by the window manager while Qt
    // counts it as shown: the window comes back as the seller left it.
    const QWindow* handle = windowHandle();
    // A window Qt counts as shown but that is not exposed is hidden first, so the show below maps
    // it again.
    if (isVisible() && !isMinimized() && handle && !handle->isExposed()) hide();
    // The minimised and maximised bits are cleared and maximised is restored from
    // sellerMaximized_, keeping the other state bits; a minimised window the seller had maximised
    // thus comes back maximised.
    const Qt::WindowStates kept = windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    setWindowState(sellerMaximized_ ? kept | Qt::WindowMaximized : kept);
    show();
    raise();
    activateWindow();
    // A run goes on: its progress stays over the window.
    if (progress_->isVisible()) progress_->raise();
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Only the seller's own changes count, not those of a window manager
    // forgetting the state of a window it no longer shows.
    const QWindow* handle = windowHandle();
    if (event->type() == QEvent::WindowStateChange && isVisible() && !isMinimized() && handle && handle->isExposed())
        sellerMaximized_ = isMaximized();
}

void MainWindow::applySkin() {
    // A missing or unreadable sheet leaves the application's style as it was.
    QFile sheet(session_.path(QStringLiteral("skin/velmora.qss")));
    if (sheet.open(QIODevice::ReadOnly)) qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
}

void MainWindow::fillWorkArea() {
    // The frame is known once the window is shown; until then it counts as none.
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    // Before the first show the frame margins are zero, so the geometry equals the whole work
    // area.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry().marginsRemoved(frame));
}

void MainWindow::buildTopButtons() {
    // Rebuilding deletes the earlier buttons, the program's two own buttons included, so a second
    // call does not stack duplicates.
    qDeleteAll(topButtons_);
    topButtons_.clear();
    delete checkButton_;
    delete twinsButton_;
    const List buttons = session_.settingsDoc.value(QStringLiteral("fun")).toList();
    for (qsizetype i = 0; i < buttons.count(); ++i) {
        // Each entry's t is the caption and dispatch key, s the tooltip, and p the icon's file
        // name under skin/ without its extension.
        const Dict entry = buttons.items()[size_t(i)].toDict();
        const QString caption = entry.text(QStringLiteral("t"));
        auto* button = new QToolButton(topBar_);
        button->setText(caption);
        button->setToolTip(entry.text(QStringLiteral("s")));
        const QString iconPath =
            session_.path(QStringLiteral("skin/") + entry.text(QStringLiteral("p")) + QStringLiteral(".ico"));
        // Without the icon file the button shows only its text.
        if (QFile::exists(iconPath)) button->setIcon(QIcon(iconPath));
        button->setIconSize(QSize(32, 32));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        button->setProperty("topButton", true);
        button->setProperty("buttonStyle", hasButtonStyleOne(i) ? 1 : 0);
        // Position i sets the x offset: with i = 3 the button starts at 3300 twips and is 1100
        // wide.
        button->setGeometry(twipsToPixels(double(i) * topButtonWidth), 0, twipsToPixels(topButtonWidth),
                            twipsToPixels(topButtonHeight));
        // The caption, not the button, is captured; runTopButton finds the command by that text.
        connect(button, &QToolButton::clicked, this, [this, caption] { runTopButton(caption); });
        button->show();
        topButtons_.append(button);
    }
    // The check before an upload and the twin view are the program's own
    // commands, after the buttons the configuration lists.
    checkButton_ = addOwnTopButton(int(buttons.count()), QStringLiteral("checkProducts"), QStringLiteral("检查产品"),
                                   QStringLiteral("检查所选产品能否上传：类目、属性、标题、图片、价格、运费等"),
                                   QStringLiteral("search"));
    // Own buttons connect directly rather than through dispatch_, since their captions are not in
    // the configuration.
    connect(checkButton_, &QToolButton::clicked, this, [this] { runGuarded([this] { showCheckReport(); }); });
    twinsButton_ = addOwnTopButton(int(buttons.count()) + 1, QStringLiteral("showTwins"), QStringLiteral("重复产品"),
                                   QStringLiteral("只显示货源相同、或标题和主图都相同的产品；再点一次显示全部产品"),
                                   QStringLiteral("twins"));
    // Pressed while the grid shows the twin view; a second click or a search ends it.
    twinsButton_->setCheckable(true);
    connect(twinsButton_, &QToolButton::clicked, this, [this] {
        runGuarded([this] {
            // With the twin view on, the click runs the search bar's search; otherwise the grid
            // reloads only when showTwins returns true.
            if (session_.whereSql.twinsOnly)
                productList_->searchBar()->search();
            else if (productList_->productList().showTwins())
                loadData();
        });
        // The checked state is set from the filter after the command, so a click that ran nothing
        // leaves the button matching the grid rather than its own toggle.
        twinsButton_->setChecked(session_.whereSql.twinsOnly);
    });
    // Every page load, one from a search included, brings the button back in line with the filter.
    connect(productList_, &ProductListWidget::pageLoaded, twinsButton_,
            [this] { twinsButton_->setChecked(session_.whereSql.twinsOnly); });
}

QToolButton* MainWindow::addOwnTopButton(int position, const QString& objectName, const QString& caption,
                                         const QString& toolTip, const QString& iconName) {
    // Same look and placement as the configured buttons, but always style 0 and with an object
    // name; the caller connects the click.
    auto* button = new QToolButton(topBar_);
    button->setObjectName(objectName);
    button->setText(caption);
    button->setToolTip(toolTip);
    const QString icon = session_.path(QStringLiteral("skin/") + iconName + QStringLiteral(".ico"));
    if (QFile::exists(icon)) button->setIcon(QIcon(icon));
    button->setIconSize(QSize(32, 32));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setProperty("topButton", true);
    button->setProperty("buttonStyle", 0);
    button->setGeometry(twipsToPixels(double(position) * topButtonWidth), 0, twipsToPixels(topButtonWidth),
                        twipsToPixels(topButtonHeight));
    button->show();
    return button;
}

void MainWindow::buildBatchMenu() {
    batchedit_->clear();
    // f lists field ids; each item's caption is the c entry of that field's definition in
    // fieldDefs, and the id is kept as the action's data.
    const List fields = session_.settingsDoc.value(QStringLiteral("f")).toList();
    for (qsizetype i = 0; i < fields.count(); ++i) {
        // Separators go only between items, never before the first.
        if (i > 0) batchedit_->addSeparator();
        const QString fieldId = fields.items()[size_t(i)].toText();
        const QString caption = session_.fieldDefs.value(fieldId).toDict().text(QStringLiteral("c"));
        QAction* item = batchedit_->addAction(caption);
        item->setObjectName(QStringLiteral("attr"));
        item->setData(fieldId);
        // The caption is handed on and reaches showBatchWindow as the chosen field's title.
        connect(item, &QAction::triggered, this, [this, caption] { runBatchItem(caption); });
    }
}

void MainWindow::buildCollectMenu() {
    grappro_->clear();
    const Dict& sites = session_.siteDefs;
    // Items follow siteDefs' order; each keeps its site key as data and passes its title t to
    // runCollectItem.
    for (qsizetype i = 0; i < sites.count(); ++i) {
        if (i > 0) grappro_->addSeparator();
        const QString title = sites.valueAt(i).toDict().text(QStringLiteral("t"));
        QAction* item = grappro_->addAction(title);
        item->setObjectName(QStringLiteral("site"));
        item->setData(sites.keyAt(i));
        connect(item, &QAction::triggered, this, [this, title] { runCollectItem(title); });
    }
    // How collected prices become the account's prices.
    grappro_->addSeparator();
    QAction* pricing = grappro_->addAction(QStringLiteral("定价规则"));
    pricing->setObjectName(QStringLiteral("pricing"));
    connect(pricing, &QAction::triggered, this, [this] { runGuarded([this] { showPricingWindow(); }); });
    QAction* sources = grappro_->addAction(QStringLiteral("跟踪货源"));
    sources->setObjectName(QStringLiteral("sources"));
    // Unlike pricing, the sources window opens without going through runGuarded.
    connect(sources, &QAction::triggered, this, [this] { showSourcesWindow(); });
}

void MainWindow::buildUpdateMenu() {
    const std::pair<const char*, QString> items[] = {
        {"updatecheck", updateCheckItem}, {"updatebase", updateBaseItem}, {"updatecate", updateCateItem}};
    bool first = true;
    for (const auto& [name, caption] : items) {
        if (!first) updatedata_->addSeparator();
        first = false;
        QAction* item = updatedata_->addAction(caption);
        // Object names let these actions be found by name; the captions are also the keys
        // runUpdateItem compares.
        item->setObjectName(QLatin1StringView(name));
        connect(item, &QAction::triggered, this, [this, caption] { runUpdateItem(caption); });
    }
}

void MainWindow::updateCaptionAndStatus() {
    // Both texts are built from the session, so they are set again after an account change.
    status_->setText(statusLineText(session_));
    setWindowTitle(captionText(session_));
}

QString MainWindow::statusText() const {
    return status_->text();
}

void MainWindow::clearFilter() {
    session_.whereSql = ProductFilter();
}

void MainWindow::refreshBasedic() {
    productList_->refreshBasedic();
}

void MainWindow::loadData() {
    productList_->loadData();
}

void MainWindow::changeA() {
    // The old account's windows and the browser with its cookies go before the session switches;
    // then the title search is emptied, caption and status updated, data reloaded and the warm-up
    // restarted for the new account.
    closeAccountWindows();
    dropBrowser();
    velmora::changeA(session_);
    productList_->searchBar()->titleBox()->setValue(QString());
    updateCaptionAndStatus();
    refreshBasedic();
    loadData();
    titleWarmUp_->start();
}

bool MainWindow::isBusy() const {
    return session_.commands.isBusy();
}

void MainWindow::runGuarded(const std::function<void()>& command) {
    session_.commands.run(command);
}

bool MainWindow::refuseTestAccount(const QString& message) {
    // Only the account named exactly test is refused; the caller skips its command when this
    // returns true.
    if (session_.curAccount != QLatin1StringView("test")) return false;
    session_.interaction->message(message);
    return true;
}

void MainWindow::popUp(QMenu* menu, const QString& caption) {
    for (QToolButton* button : std::as_const(topButtons_)) {
        if (button->text() == caption) {
            // The menu drops down under the button whose text matches; with no such button it
            // opens at the window's top-left corner.
            menu->popup(button->mapToGlobal(QPoint(0, button->height())));
            return;
        }
    }
    menu->popup(mapToGlobal(QPoint(0, 0)));
}

void MainWindow::runTopButton(const QString& caption) {
    const auto command = dispatch_.constFind(caption);
    if (command == dispatch_.cend()) return;
    QToolButton* clicked = nullptr;
    for (QToolButton* button : std::as_const(topButtons_)) {
        // The last button with the caption wins, and none leaves clicked null; no command in
        // dispatch_ reads it.
        if (button->text() == caption) clicked = button;
    }
    // The lookup happens before runGuarded, so an unknown caption never reaches the runner.
    runGuarded([&] { (*command)(clicked); });
}

void MainWindow::runBatchItem(const QString& caption) {
    runGuarded([&] {
        // With no ticked product the person is told and no batch window opens.
        if (session_.selIdDic.isEmpty()) {
            session_.interaction->message(nothingTickedForBatch);
            return;
        }
        showBatchWindow(caption);
    });
}

void MainWindow::runCollectItem(const QString& siteTitle) {
    runGuarded([&] {
        if (!refuseTestAccount(messages::testAccountRefusal)) showCollectWindow(siteTitle);
    });
}

void MainWindow::runUpdateItem(const QString& item) {
    runGuarded([&] {
        // Compared by caption text; any other text does nothing.
        if (item == updateCheckItem)
            refreshCheckStatus();
        else if (item == updateBaseItem)
            refreshFreightAndGroups();
        else if (item == updateCateItem)
            refreshCategories();
    });
}

void MainWindow::showAccountSettings() {
    // One settings window is kept and reused; once it is destroyed the QPointer turns null and a
    // new window is made and connected.
    if (!accountSettings_) {
        accountSettings_ = new AccountSettingsWindow(session_, this);
        connect(accountSettings_, &AccountSettingsWindow::saved, this, &MainWindow::showSwitchAccount);
    }
    accountSettings_->show();
    accountSettings_->raise();
    accountSettings_->activateWindow();
}

void MainWindow::showSwitchAccount() {
    // The list is read when the window opens, so a saved change shows at once.
    if (switchAccount_) switchAccount_->close();
    // SwitchAccountWindow deletes itself on close, so the earlier one is closed and a fresh one
    // built each time, and the QPointer follows the new one.
    switchAccount_ = new SwitchAccountWindow(session_, this);
    // Bound here so that every switch first asks mayLeaveAccount.
    switchAccount_->leaveAccount = [this] { return mayLeaveAccount(); };
    // accountChosen arrives after the session holds the new account and password, which changeA
    // then puts to work.
    connect(switchAccount_, &SwitchAccountWindow::accountChosen, this, &MainWindow::changeA);
    switchAccount_->show();
    switchAccount_->raise();
    switchAccount_->activateWindow();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Every close, from the person or from a failed load, goes through unload, and the event is
    // always accepted.
    unload();
    event->accept();
}

void MainWindow::unload() {
    // The flag makes a second close do nothing; bringForward checks it too.
    if (unloaded_) return;
    unloaded_ = true;
    // Hidden before the compaction, which may take a while, so the window is gone at once.
    hide();
    Q_EMIT unloading();
    titleWarmUp_->stop();
    QStringList damaged;
    compactDatabases(session_, &damaged); // closes the connections first
    // Each damaged file gets its own message with its name appended.
    for (const QString& file : damaged)
        session_.interaction->message(damagedDatabase + file);
    // The session's documents are emptied once the databases are done.
    session_.fieldDefs.clear();
    session_.settingsDoc.clear();
    session_.carrierDefs.clear();
    session_.backofficeDefs.clear();
    session_.siteDefs.clear();
    session_.newCate.clear();
    closeCommandWindows();
    // The progress window and the account windows close last, just before unloaded tells the
    // program to end.
    progress_->closeForUnload();
    if (accountSettings_) accountSettings_->close();
    if (switchAccount_) switchAccount_->close();
    Q_EMIT unloaded();
}

} // namespace velmora
