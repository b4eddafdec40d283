/*
 * Implements the part every field control shares: it keeps the definition dictionary, lays out the
 * title label and the hint line, and converts twip geometry to pixels. A subclass's init calls
 * setUpCommon first. It then places its own parts with place and placeTip. It finishes with
 * setSizeTwips, whose size containers read back through heightTwips and widthTwips. showInfo
 * switches the hint line between an error message and the definition's "g" hint.
 */
#include "editor/gui/fieldcontrol.h"

#include "common/gui/twips.h"

#include <QLabel>

using namespace Qt::StringLiterals;

namespace velmora {

namespace {
constexpr int titleHeight = 252;
constexpr int tipHeight = 252;
} // namespace

FieldControl::FieldControl(QWidget* parent)
    : QWidget(parent), title_(new QLabel(this)), tip_(new QLabel(this)) {
    title_->setObjectName(u"title"_s);
    tip_->setObjectName(u"tip"_s);
}

QString FieldControl::fieldId() const {
    return d_.text(u"a"_s);
}

QString FieldControl::titleText() const {
    return title_->text();
}

QString FieldControl::tipText() const {
    return tip_->text();
}

bool FieldControl::tipShown() const {
    return !tip_->isHidden();
}

// An error shows info in red; otherwise info is ignored and the "g" hint comes back in grey,
// replacing any earlier style sheet.
void FieldControl::showInfo(bool isErr, const QString& info) {
    if (isErr) {
        tip_->setText(info);
        tip_->setStyleSheet(u"color: #ff0000;"_s);
    } else {
        tip_->setText(d_.text(u"g"_s));
        tip_->setStyleSheet(u"color: #404040;"_s);
    }
}

void FieldControl::setUpCommon(const Dict& d, int orderNum, int titleWidth, bool showMark, int titleAlign) {
    d_ = d;
    order_ = orderNum;
    // Only a value of exactly 1 under "n" marks the field required.
    const bool required = d.value(u"n"_s).toInt() == 1;
    const QString mark = (showMark && required) ? u"* "_s : QString();
    title_->setText(mark + d.text(u"c"_s) + u":  "_s);
    // 0 is left, 2 is centred, and any other value, including the default 1, is right.
    Qt::Alignment horizontal = Qt::AlignRight;
    if (titleAlign == 0)
        horizontal = Qt::AlignLeft;
    else if (titleAlign == 2)
        horizontal = Qt::AlignHCenter;
    title_->setAlignment(horizontal | Qt::AlignVCenter);
    place(title_, 0, 0, titleWidth, titleHeight);
    // The control's own hint line starts with the hint; controls that check
    // their parts in showInfo have no parts yet.
    FieldControl::showInfo(false);
}

// Negative sizes become zero, so a control narrower than its title column gets an empty part; for
// example e 1200 with titleWidth 1500 gives width 0, not -300.
void FieldControl::place(QWidget* part, int left, int top, int width, int height) {
    part->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(std::max(width, 0)),
                      twipsToPixels(std::max(height, 0)));
}

void FieldControl::placeTip(int left, int top, int width, bool visible) {
    place(tip_, left, top, width, tipHeight);
    tip_->setVisible(visible);
}

void FieldControl::setSizeTwips(int width, int height) {
    widthTwips_ = width;
    heightTwips_ = height;
    setFixedSize(twipsToPixels(width), twipsToPixels(height));
}

} // namespace velmora
