#pragma once

#include "backoffice/prepublishcheck.h"

#include <QWidget>

#include <functional>

class QLabel;
class QTreeWidget;

namespace velmora {

// "检查产品": every checked product with its problems, one row each, sortable
// by any column; a double-click opens the product in the editor.
class CheckReportWindow : public QWidget {
    Q_OBJECT
public:
    explicit CheckReportWindow(QWidget* parent = nullptr);

    // Opens a product in the editor.
    std::function<void(qint64 id)> openProduct;

    void showChecks(const QList<ProductCheck>& checks);

    QTreeWidget* list() const { return list_; }
    QString summary() const;

private:
    QLabel* summary_;
    QTreeWidget* list_;
};

} // namespace velmora
