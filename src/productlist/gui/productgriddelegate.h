#pragma once

#include <QStyledItemDelegate>

namespace velmora {

// Draws the grid's tick boxes centred and its pictures stretched to the cell.
class ProductGridDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

} // namespace velmora
