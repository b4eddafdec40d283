/*
 * A text field control that owns both a one-line and a multi-line editor and shows only one,
 * chosen at init by the definition's "d" kind. Its value is the trimmed text of the shown editor.
 * An event filter on both editors emits valueChange whenever the shown one loses focus, even when
 * the text is unchanged.
 */
#include "editor/gui/input1.h"

#include "common/text.h"

#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace Qt::StringLiterals;

namespace velmora {

namespace {
constexpr int oneLineHeight = 252;
constexpr int multiLineHeight = 1008;
constexpr int tipHeight = 252;
} // namespace

Input1::Input1(QWidget* parent)
    : FieldControl(parent), line_(new QLineEdit(this)), text_(new QPlainTextEdit(this)) {
    line_->setObjectName(u"box"_s);
    text_->setObjectName(u"box"_s);
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The multi-line box starts hidden; init later decides which box is visible.
    text_->hide();
    line_->installEventFilter(this);
    text_->installEventFilter(this);
}

void Input1::init(const Dict& d, const Dict& baseData, int orderNum, int titleWidth, bool showTips,
                  int titleAlign) {
    // Forwards with width 0, meaning the definition's "e", and with the required mark allowed.
    init(d, baseData, orderNum, titleWidth, showTips, titleAlign, 0, false);
}

void Input1::init(const Dict& d, const Dict& baseData, int orderNum, int titleWidth, bool showTips,
                  int titleAlign, int width, bool notshowxh) {
    Q_UNUSED(baseData);
    setUpCommon(d, orderNum, titleWidth, showTips && !notshowxh, titleAlign);
    // Only kind 120 is multi-line; any other value gives the one-line box.
    multiLine_ = d.value(u"d"_s).toInt() == 120;
    const int e = d.value(u"e"_s).toInt();
    // For example, with e 6000 and width 4000 the one-line box is 2500 twips wide, while the hint
    // line still spans e - titleWidth = 4500.
    const int controlWidth = width != 0 ? width : e;
    int boxHeight = oneLineHeight;
    if (multiLine_) {
        boxHeight = multiLineHeight;
        // The multi-line box always uses e and ignores width.
        place(text_, titleWidth, 0, e - titleWidth, boxHeight);
    } else {
        place(line_, titleWidth, 0, controlWidth - titleWidth, boxHeight);
    }
    line_->setVisible(!multiLine_);
    text_->setVisible(multiLine_);
    placeTip(titleWidth, boxHeight, e - titleWidth, showTips);
    // Height is 252 or 1008 for the box, plus 252 when hints show; a multi-line control with hints
    // is 1260.
    setSizeTwips(controlWidth, boxHeight + (showTips ? tipHeight : 0));
}

QString Input1::text() const {
    return trimBlanks(multiLine_ ? text_->toPlainText() : line_->text());
}

void Input1::setValue(const Value& newValue) {
    const QString value = newValue.toText();
    if (multiLine_)
        text_->setPlainText(value);
    else {
        line_->setText(value);
        // A value longer than its box shows from its beginning, not its end.
        line_->setCursorPosition(0);
    }
}

QWidget* Input1::box() const {
    return multiLine_ ? static_cast<QWidget*>(text_) : static_cast<QWidget*>(line_);
}

bool Input1::eventFilter(QObject* watched, QEvent* event) {
    // Focus leaving the hidden box is ignored, and the event is never consumed here.
    if (event->type() == QEvent::FocusOut && watched == box()) Q_EMIT valueChange(text(), fieldId());
    return FieldControl::eventFilter(watched, event);
}

} // namespace velmora
