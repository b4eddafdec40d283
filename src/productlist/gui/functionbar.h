#pragma once

#include "productlist/paging.h"

#include <QMap>
#include <QWidget>

class QLabel;
class QPushButton;

namespace velmora {

// The bar of product commands, page buttons and the page label. It keeps its
// own copy of the page numbers.
class FunctionBar : public QWidget {
    Q_OBJECT

public:
    explicit FunctionBar(QWidget* parent = nullptr);

    // Stores the page numbers and redraws the label.
    void initPage(int pageCount, int productCount, int currentPage);
    const PageState& pages() const { return pages_; }
    QString labelText() const;
    // The button of an index (0 … 12, see functionButtons).
    QPushButton* button(int index) const { return buttons_.value(index); }

Q_SIGNALS:
    void clickFunc(const QString& caption);
    void changePage(int page);

private:
    void buttonClicked(int index, const QString& caption);

    QMap<int, QPushButton*> buttons_;
    QLabel* label_;
    PageState pages_;
};

} // namespace velmora
