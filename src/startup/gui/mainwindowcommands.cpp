// The commands of the main window whose windows and runs belong to other
// parts of the program. Each is reached from its button, menu item or grid
// click through the main window's dispatch and busy guard; the body is where
// that part starts its work.

#include "startup/gui/mainwindow.h"

#include "productlist/productexport.h"
#include "productlist/productimport.h"
#include "startup/command.h"
#include "startup/session.h"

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

} // namespace

void MainWindow::uploadProducts() {
    if (refuseTestAccount(uploadRefusal)) return;
}

void MainWindow::showDownloadWindow() {}

void MainWindow::showBatchWindow(const QString& curtitle) {
    Q_UNUSED(curtitle);
}

void MainWindow::showCollectWindow(const QString& siteTitle) {
    Q_UNUSED(siteTitle);
}

void MainWindow::refreshCheckStatus() {
    if (refuseTestAccount(checkStatusRefusal)) return;
}

void MainWindow::refreshFreightAndGroups() {
    if (refuseTestAccount(freightRefusal)) return;
}

void MainWindow::refreshCategories() {
    if (refuseTestAccount(categoriesRefusal)) return;
}

void MainWindow::showEditor(qint64 id) {
    Q_UNUSED(id);
}

void MainWindow::showNewProduct() {}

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

void MainWindow::showBackOfficeLogin() {}

void MainWindow::closeCommandWindows() {}

} // namespace velmora
