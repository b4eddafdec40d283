/*
 * Paints a check box centred in section 0 of a horizontal header and flips it on clicks of that
 * section. The state lives only in ticked_: a click flips it and emits tickToggled, while
 * setTicked changes it silently and repaints.
 */
#include "productlist/gui/tickheader.h"

#include <QPainter>
#include <QStyleOptionButton>

namespace velmora {

TickHeader::TickHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    // sectionClicked is only emitted when sections are clickable.
    setSectionsClickable(true);
    connect(this, &QHeaderView::sectionClicked, this, [this](int logicalIndex) {
        if (logicalIndex != 0) return;
        setTicked(!ticked_);
        Q_EMIT tickToggled(ticked_);
    });
}

void TickHeader::setTicked(bool ticked) {
    ticked_ = ticked;
    viewport()->update();
}

void TickHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    // save and restore keep the base painting's pen and brush changes out of the box drawing.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    if (logicalIndex != 0) return;
    QStyleOptionButton box;
    const QSize size = style()->sizeFromContents(QStyle::CT_CheckBox, &box, QSize(), this);
    // The box shrinks to fit the section: a 16-pixel box in a 40 by 12 section is drawn 12 pixels
    // square.
    const int side = std::min({size.width(), rect.width(), rect.height()});
    box.rect = QRect(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    box.state = QStyle::State_Enabled | (ticked_ ? QStyle::State_On : QStyle::State_Off);
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, this);
}

} // namespace velmora
