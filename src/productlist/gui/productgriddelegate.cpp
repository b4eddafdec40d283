/*
 * Paints the grid's cells. In column 0 it draws the item background without its own check
 * indicator, then a style check box centred and sized to fit the narrow cell, ticked from
 * CheckStateRole. A cell with a PictureRole value is filled with that pixmap. Every other cell is
 * painted the default way.
 */
#include "productlist/gui/productgriddelegate.h"

#include "productlist/gui/productgridmodel.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionButton>

namespace velmora {

void ProductGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    if (index.column() == 0) {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        // Without this the item would draw the model's check state a second time, beside the box
        // drawn below.
        cell.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
        QStyleOptionButton box;
        // The style's natural check box size, used as an upper bound.
        const QSize size = style->sizeFromContents(QStyle::CT_CheckBox, &box, QSize(), widget);
        // The column is narrow (230 twips): the box keeps a gap on each side,
        // or its edge merges with the grid's border and seems cut off.
        constexpr int gap = 2;
        // With a natural size of 16 and a cell 15 wide, the side is 15 - 4 = 11.
        const int side = std::min(
            {size.width(), size.height(), option.rect.width() - 2 * gap, option.rect.height() - 2 * gap});
        // The +1 rounds the centring offset up: a cell 15 wide with side 11 puts the box 2 pixels
        // in.
        box.rect = QRect(option.rect.left() + (option.rect.width() - side + 1) / 2,
                         option.rect.top() + (option.rect.height() - side + 1) / 2, side, side);
        const bool ticked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        box.state = QStyle::State_Enabled | (ticked ? QStyle::State_On : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
        return;
    }
    const QVariant picture = index.data(ProductGridModel::PictureRole);
    if (picture.isValid()) {
        // The pixmap is stretched to the cell; the row heights are what keep its proportions.
        painter->drawPixmap(option.rect, picture.value<QPixmap>());
        return;
    }
    QStyledItemDelegate::paint(painter, option, index);
}

} // namespace velmora
