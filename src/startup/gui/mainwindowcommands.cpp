// The commands of the main window whose windows and runs belong to other
// parts of the program. Each is reached from its button, menu item or grid
// click through the main window's dispatch and busy guard; the body is where
// that part starts its work.

#include "startup/gui/mainwindow.h"

#include "collect/gui/collectwindow.h"

namespace velmora {

void MainWindow::uploadProducts() {}

void MainWindow::showDownloadWindow() {}

void MainWindow::showBatchWindow(const QString& curtitle) {
    Q_UNUSED(curtitle);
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

void MainWindow::refreshCheckStatus() {}

void MainWindow::refreshFreightAndGroups() {}

void MainWindow::refreshCategories() {}

void MainWindow::showEditor(qint64 id) {
    Q_UNUSED(id);
}

void MainWindow::showNewProduct() {}

void MainWindow::exportProducts() {}

void MainWindow::importProducts() {}

void MainWindow::showBackOfficeLogin() {}

void MainWindow::closeCommandWindows() {}

} // namespace velmora
