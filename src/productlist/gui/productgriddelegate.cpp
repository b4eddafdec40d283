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
        cell.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
        QStyleOptionButton box;
        const QSize size = style->sizeFromContents(QStyle::CT_CheckBox, &box, QSize(), widget);
        const int side = std::min({size.width(), option.rect.width(), option.rect.height()});
        box.rect =
            QRect(option.rect.center().x() - side / 2, option.rect.center().y() - side / 2, side, side);
        const bool ticked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        box.state = QStyle::State_Enabled | (ticked ? QStyle::State_On : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
        return;
    }
    const QVariant picture = index.data(ProductGridModel::PictureRole);
    if (picture.isValid()) {
        painter->drawPixmap(option.rect, picture.value<QPixmap>());
        return;
    }
    QStyledItemDelegate::paint(painter, option, index);
}

} // namespace velmora
