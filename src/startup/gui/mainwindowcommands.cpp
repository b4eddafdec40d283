// The commands of the main window whose windows and runs belong to other
// parts of the program. Each is reached from its button, menu item or grid
// click through the main window's dispatch and busy guard; the body is where
// that part starts its work.

#include "startup/gui/mainwindow.h"

#include "backoffice/caterefresh.h"
#include "backoffice/freight.h"
#include "backoffice/gui/webbrowser.h"
#include "backoffice/login.h"
#include "common/gui/dialoginteraction.h"
#include "startup/command.h"
#include "startup/session.h"

namespace velmora {

void MainWindow::uploadProducts() {}

void MainWindow::showDownloadWindow() {}

void MainWindow::showBatchWindow(const QString& curtitle) {
    Q_UNUSED(curtitle);
}

void MainWindow::showCollectWindow(const QString& siteTitle) {
    Q_UNUSED(siteTitle);
}

void MainWindow::refreshCheckStatus() {}

void MainWindow::refreshFreightAndGroups() {
    ensureBrowser();
    CommandContext cx{session_, *session_.interaction, *session_.progress, *session_.grid};
    updateFreightAndGroups(cx, LoginWaits());
}

void MainWindow::refreshCategories() {
    ensureBrowser();
    CommandContext cx{session_, *session_.interaction, *session_.progress, *session_.grid};
    updateCategories(cx, LoginWaits());
}

void MainWindow::showEditor(qint64 id) {
    Q_UNUSED(id);
}

void MainWindow::showNewProduct() {}

void MainWindow::exportProducts() {}

void MainWindow::importProducts() {}

void MainWindow::showBackOfficeLogin() {
    ensureBrowser();
    CommandContext cx{session_, *session_.interaction, *session_.progress, *session_.grid};
    ensureLogin(cx);
}

void MainWindow::ensureBrowser() {
    if (!browser_) {
        browser_ = std::make_unique<WebBrowser>(session_.network.cookieJar());
        if (auto* dialogs = dynamic_cast<DialogInteraction*>(session_.interaction))
            dialogs->setBrowserProfile(browser_->profile());
    }
    session_.browser = browser_.get();
}

void MainWindow::closeCommandWindows() {
    if (session_.browser == browser_.get()) session_.browser = nullptr;
    if (auto* dialogs = dynamic_cast<DialogInteraction*>(session_.interaction)) dialogs->setBrowserProfile(nullptr);
    browser_.reset();
}

} // namespace velmora
