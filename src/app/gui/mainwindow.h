#pragma once

#include "accounts/gui/accountsettingswindow.h"
#include "accounts/gui/switchaccountwindow.h"
#include "startup/command.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class QLabel;
class QMenu;
class QTabWidget;
class QToolButton;

namespace velmora {

class EditWindow;
class ProductListWidget;
class ProgressWindow;
class Session;
class TitleIndexWarmUp;
class WebBrowser;

// The program's home: the top buttons, the product list and the status line.
// It owns the run of the program from the opened databases to compaction at
// the end, and dispatches every top button and menu item to its command.
class MainWindow : public QMainWindow, public GridHooks {
    Q_OBJECT
public:
    // Path of the back office's product list page on its host.
    static constexpr auto productListPage = u"/wsproduct/manageproduct/manageProductList.htm";

    // session.interaction must be set; the window reports through it. The
    // window is the session's progress and grid while it lives.
    explicit MainWindow(Session& session, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Opens the databases (choosing the account) and loads the
    // configuration; on failure tells the person, closes and returns false.
    // Then builds the window from the documents and loads the first page.
    bool load();
    // Shows the filled window and, on a first run, the account settings.
    void showLoaded();

    // Brings the window forward from any state (hidden, minimised, unmapped):
    // shown as the seller left it (maximised or not), raised, activated.
    void bringForward();

    // The work the product list does for the window and for commands.
    void clearFilter() override;
    void refreshBasedic() override;
    void loadData() override;
    // Makes curAccount the working account: connections, caption, status line,
    // grid and search box. The windows of the previous account's products close
    // and the back office is signed out, so the next command logs in anew.
    void changeA();

    // Runs the command of a top button as its click does.
    void runTopButton(const QString& caption);
    // The items of the three pop-up menus.
    void runBatchItem(const QString& caption);
    void runCollectItem(const QString& siteTitle);
    void runUpdateItem(const QString& item);

    void showAccountSettings();
    void showSwitchAccount();
    // "检查产品": the ticked products' problems in the report window.
    void showCheckReport();
    // "定价规则" of the collect menu: the account's exchange rates and pricing rules.
    void showPricingWindow();
    // "跟踪货源" of the collect menu: the ticked products' sources read again
    // (all products when none is ticked) and what changed.
    void showSourcesWindow();

    // True while a command runs; no other command starts then.
    bool isBusy() const;

    QList<QToolButton*> topButtons() const { return topButtons_; }
    QToolButton* checkButton() const { return checkButton_; }
    QToolButton* twinsButton() const { return twinsButton_; }
    QMenu* batchMenu() const { return batchedit_; }
    QMenu* collectMenu() const { return grappro_; }
    QMenu* updateMenu() const { return updatedata_; }
    QString statusText() const;
    ProgressWindow* progressWindow() const { return progress_.get(); }
    ProductListWidget* productListWidget() const { return productList_; }
    AccountSettingsWindow* accountSettingsWindow() const { return accountSettings_; }
    SwitchAccountWindow* switchAccountWindow() const { return switchAccount_; }

Q_SIGNALS:
    // The window starts to unload: it is gone for good, though closing the
    // files may take a while.
    void unloading();
    // The window has unloaded: connections closed, files compacted. The program ends.
    void unloaded();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Runs a command unless another one is running.
    void runGuarded(const std::function<void()>& command);
    bool refuseTestAccount(const QString& message);
    void popUp(QMenu* menu, const QString& caption);

    void applySkin();
    void fillWorkArea();
    void buildTopButtons();
    // One of the program's own top-bar buttons, after the configured ones.
    QToolButton* addOwnTopButton(int position, const QString& objectName, const QString& caption,
                                 const QString& toolTip, const QString& iconName);
    void buildBatchMenu();
    void buildCollectMenu();
    void buildUpdateMenu();
    void updateCaptionAndStatus();
    void unload();

    // Commands whose windows and runs other parts of the program provide.
    void uploadProducts();
    void showDownloadWindow();
    void showBatchWindow(const QString& curtitle);
    void showCollectWindow(const QString& siteTitle);
    void refreshCheckStatus();
    void refreshFreightAndGroups();
    void refreshCategories();
    void showEditor(qint64 id);
    void showNewProduct();
    void wireEditor(EditWindow* edit);
    void exportProducts();
    void importProducts();
    void showBackOfficeLogin();
    // Closes the windows of those commands when the program ends.
    void closeCommandWindows();
    // False when no switch may happen now: a command runs, or the seller keeps
    // the editor's unsaved changes.
    bool mayLeaveAccount();
    // Closes the windows that hold products of the account being left.
    void closeAccountWindows();
    // Drops the login browser with its cookies; the next command makes a new one.
    void dropBrowser();
    // The login window's browser, made on first use and lent to the session.
    void ensureBrowser();

    Session& session_;
    QWidget* topBar_;
    QTabWidget* tabs_;
    ProductListWidget* productList_ = nullptr;
    TitleIndexWarmUp* titleWarmUp_ = nullptr;
    QLabel* status_;
    QMenu* batchedit_;
    QMenu* grappro_;
    QMenu* updatedata_;
    QList<QToolButton*> topButtons_;
    QToolButton* checkButton_ = nullptr;
    QToolButton* twinsButton_ = nullptr;
    QHash<QString, std::function<void(QToolButton*)>> dispatch_;
    std::unique_ptr<ProgressWindow> progress_;
    QPointer<AccountSettingsWindow> accountSettings_;
    QPointer<SwitchAccountWindow> switchAccount_;
    bool unloaded_ = false;
    // Whether the seller keeps the window maximised (it opens so).
    bool sellerMaximized_ = true;
    std::unique_ptr<WebBrowser> browser_;
};

} // namespace velmora
