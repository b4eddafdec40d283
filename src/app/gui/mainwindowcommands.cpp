// The commands of the main window whose windows and runs belong to other
// parts of the program. Each is reached from its button, menu item or grid
// click through the main window's dispatch and busy guard; the body is where
// that part starts its work.

#include "app/gui/mainwindow.h"

#include "backoffice/caterefresh.h"
#include "backoffice/download.h"
#include "backoffice/gui/captchawindow.h"
#include "backoffice/gui/checkreportwindow.h"
#include "backoffice/gui/downloadwindow.h"
#include "backoffice/upload.h"
#include "backoffice/freight.h"
#include "backoffice/gui/webbrowser.h"
#include "backoffice/login.h"
#include "batch/gui/batchwindow.h"
#include "collect/gui/collectwindow.h"
#include "collect/gui/sourceswindow.h"
#include "common/gui/dialoginteraction.h"
#include "common/interaction.h"
#include "editor/gui/editwindow.h"
#include "pricing/gui/pricingwindow.h"
#include "productlist/productexport.h"
#include "productlist/productimport.h"
#include "startup/command.h"
#include "startup/session.h"
#include "storage/queries.h"

using namespace Qt::StringLiterals;

namespace velmora {

namespace {

// The back-office commands refuse the placeholder account, each in its own words.
const QString uploadRefusal = QStringLiteral("当前账户是测试账户，不能上传，请先在账户管理中设置您的账户");
const QString checkStatusRefusal =
    QStringLiteral("当前账户是测试账户，不能更新状态，请先在账户管理中设置您的账户");
const QString freightRefusal =
    QStringLiteral("当前账户是测试账户，不能更新数据，请先在账户管理中设置您的账户");
const QString categoriesRefusal =
    QStringLiteral("当前账户是测试账户，不能更新类目，请先在账户管理中设置您的账户");
const QString unsavedEditsQuestion =
    QStringLiteral("产品编辑窗口中有未保存的修改，切换账户将放弃这些修改。确定要切换账户吗？");

// The one editor window: a child of the main window, built on first show and
// kept for the whole run. wire connects a new one to the main window.
EditWindow* editorWindow(MainWindow* main, Session& session, const std::function<void(EditWindow*)>& wire) {
    if (auto* edit = main->findChild<EditWindow*>(u"edit"_s, Qt::FindDirectChildrenOnly)) return edit;
    auto* edit = new EditWindow(session, main);
    wire(edit);
    return edit;
}

// Opened first maximised, its caption on screen; later as the seller left it.
void bringEditorForward(EditWindow* edit) {
    if (edit->isBuilt()) {
        edit->show();
    } else {
        edit->build();
        edit->showMaximized();
    }
    edit->raise();
    edit->activateWindow();
}

} // namespace

void MainWindow::uploadProducts() {
    if (refuseTestAccount(uploadRefusal)) return;
    ensureBrowser();
    CommandContext cx{session_, *session_.interaction, *session_.progress, *session_.grid};
    uppro(cx, {}, UploadCheck::On);
}

void MainWindow::showCheckReport() {
    if (session_.selIdDic.isEmpty()) {
        session_.interaction->message(u"请选择要检查的产品"_s);
        return;
    }
    auto* window = findChild<CheckReportWindow*>(u"checkReport"_s, Qt::FindDirectChildrenOnly);
    if (!window) {
        window = new CheckReportWindow(this);
        window->openProduct = [this](qint64 id) { runGuarded([this, id] { showEditor(id); }); };
    }
    window->showChecks(checkProducts(session_, session_.selIdDic.ids()));
    window->show();
    window->raise();
    window->activateWindow();
}

void MainWindow::showPricingWindow() {
    // One window; a second choice brings it forward with the saved rules.
    auto* window = findChild<PricingWindow*>(u"pricing"_s, Qt::FindDirectChildrenOnly);
    if (!window) window = new PricingWindow(session_, this);
    window->load();
    window->show();
    window->raise();
    window->activateWindow();
}

void MainWindow::showSourcesWindow() {
    QList<qint64> ids = session_.selIdDic.ids();
    SourceReading reading;
    bool read = false;
    runGuarded([&] {
        if (ids.isEmpty()) {
            ids = productIds(session_.prodConn, ProductFilter());
            if (ids.isEmpty()) return session_.interaction->message(u"没有产品"_s);
            if (session_.interaction->question(u"没有勾选产品，是否跟踪全部"_s + QString::number(ids.size()) +
                                                   u"个产品的货源？"_s,
                                               Interaction::Buttons::YesNo) != Interaction::Answer::Yes)
                return;
        }
        CommandContext cx{session_, *session_.interaction, *session_.progress, *session_.grid};
        reading = readSources(cx, ids);
        read = true;
    });
    if (!read) return;
    auto* window = findChild<SourcesWindow*>(u"sources"_s, Qt::FindDirectChildrenOnly);
    if (!window) {
        window = new SourcesWindow(this);
        window->reprice = [this](const SourceReading& changed) {
            runGuarded([&] {
                CommandContext cx{session_, *session_.interaction, *session_.progress, *session_.grid};
                repriceFromSources(cx, changed);
            });
        };
    }
    window->showReading(reading);
    window->show();
    window->raise();
    window->activateWindow();
}

void MainWindow::showDownloadWindow() {
    // Loaded once; its start button runs the download under the busy guard.
    auto* window = findChild<DownloadWindow*>(u"down"_s, Qt::FindDirectChildrenOnly);
    if (!window) {
        window = new DownloadWindow(
            session_,
            [this](const DownloadRequest& request) {
                DownloadResult result;
                runGuarded([&] {
                    ensureBrowser();
                    CommandContext cx{session_, *session_.interaction, *session_.progress, *session_.grid};
                    result = downloadProducts(cx, request);
                });
                return result;
            },
            this);
    }
    window->fillLists();
    window->show();
    window->raise();
}

void MainWindow::showBatchWindow(const QString& curtitle) {
    // At most one batch window; a second choice brings it forward with the chosen field.
    BatchWindow* window = findChild<BatchWindow*>(QString(), Qt::FindDirectChildrenOnly);
    if (window) {
        window->chooseField(curtitle);
    } else {
        window = new BatchWindow(session_, this);
        window->curtitle = curtitle;
        // The edited products are the ticked ones, which the upload takes.
        window->upload = [this](CommandContext&, const QList<qint64>&) { uploadProducts(); };
        window->load();
    }
    window->show();
    window->raise();
    window->activateWindow();
}

void MainWindow::showCollectWindow(const QString& siteTitle) {
    // At most one collect window; it closes itself when its run ends.
    CollectWindow* window = findChild<CollectWindow*>(QString(), Qt::FindDirectChildrenOnly);
    if (!window) window = new CollectWindow(session_, this);
    window->curtitle = siteTitle;
    window->show();
    window->raise();
    window->refre();
}

void MainWindow::refreshCheckStatus() {
    if (refuseTestAccount(checkStatusRefusal)) return;
    ensureBrowser();
    CommandContext cx{session_, *session_.interaction, *session_.progress, *session_.grid};
    velmora::refreshCheckStatus(cx);
}

void MainWindow::refreshFreightAndGroups() {
    if (refuseTestAccount(freightRefusal)) return;
    ensureBrowser();
    CommandContext cx{session_, *session_.interaction, *session_.progress, *session_.grid};
    updateFreightAndGroups(cx, LoginWaits());
}

void MainWindow::refreshCategories() {
    if (refuseTestAccount(categoriesRefusal)) return;
    ensureBrowser();
    CommandContext cx{session_, *session_.interaction, *session_.progress, *session_.grid};
    updateCategories(cx, LoginWaits());
}

void MainWindow::showEditor(qint64 id) {
    EditWindow* edit = editorWindow(this, session_, [this](EditWindow* e) { wireEditor(e); });
    bringEditorForward(edit);
    edit->editPro(id);
}

void MainWindow::showNewProduct() {
    EditWindow* edit = editorWindow(this, session_, [this](EditWindow* e) { wireEditor(e); });
    bringEditorForward(edit);
    edit->newProduct();
}

void MainWindow::wireEditor(EditWindow* edit) {
    // A save takes the busy guard and then shows the saved product in the grid.
    edit->setSaveRunner([this](const std::function<void()>& save) { runGuarded(save); });
    connect(edit, &EditWindow::productSaved, this, [this](int page) {
        refreshBasedic();
        session_.curPage = page;
        loadData();
    });
}

// Both run inside the window's busy guard already (runGuarded), so they take
// the session's context directly rather than asking the guard again.
void MainWindow::exportProducts() {
    CommandContext cx{session_, *session_.interaction, *session_.progress, *session_.grid};
    velmora::exportProducts(cx);
}

void MainWindow::importProducts() {
    CommandContext cx{session_, *session_.interaction, *session_.progress, *session_.grid};
    velmora::importProducts(cx);
}

void MainWindow::showBackOfficeLogin() {
    ensureBrowser();
    CommandContext cx{session_, *session_.interaction, *session_.progress, *session_.grid};
    ensureLogin(cx);
}

void MainWindow::ensureBrowser() {
    if (!browser_) {
        browser_ = std::make_unique<WebBrowser>(session_.network.cookieJar());
        if (auto* dialogs = dynamic_cast<DialogInteraction*>(session_.interaction))
            dialogs->setCaptchaPrompt(captchaWindowPrompt(browser_->profile()));
    }
    session_.browser = browser_.get();
}

void MainWindow::closeCommandWindows() {
    if (auto* down = findChild<DownloadWindow*>(u"down"_s, Qt::FindDirectChildrenOnly)) down->close();
    if (auto* edit = findChild<EditWindow*>(u"edit"_s, Qt::FindDirectChildrenOnly)) {
        edit->mustclose = true;
        edit->close();
    }
    dropBrowser();
}

bool MainWindow::mayLeaveAccount() {
    if (isBusy()) return false;
    auto* edit = findChild<EditWindow*>(u"edit"_s, Qt::FindDirectChildrenOnly);
    if (!edit || !edit->isVisible() || !edit->hasUnsavedChanges()) return true;
    return session_.interaction->question(unsavedEditsQuestion, Interaction::Buttons::OkCancel) ==
           Interaction::Answer::Ok;
}

void MainWindow::closeAccountWindows() {
    // Their products, ticks and lists are the old account's: a save or an
    // edit from them would land in the new account's file. The editor keeps
    // its product's account and refuses to save it into another one.
    if (auto* edit = findChild<EditWindow*>(u"edit"_s, Qt::FindDirectChildrenOnly)) edit->hide();
    if (auto* batch = findChild<BatchWindow*>(QString(), Qt::FindDirectChildrenOnly)) batch->close();
    if (auto* down = findChild<DownloadWindow*>(u"down"_s, Qt::FindDirectChildrenOnly)) down->close();
    if (auto* pricing = findChild<PricingWindow*>(u"pricing"_s, Qt::FindDirectChildrenOnly)) pricing->close();
}

void MainWindow::dropBrowser() {
    // The browser's profile holds the back-office sign-in of the account it
    // logged in; a new one starts from the program's cookie jar.
    if (session_.browser == browser_.get()) session_.browser = nullptr;
    if (auto* dialogs = dynamic_cast<DialogInteraction*>(session_.interaction)) dialogs->setCaptchaPrompt(captchaWindowPrompt(nullptr));
    browser_.reset();
}

} // namespace velmora
