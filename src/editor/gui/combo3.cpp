/*
 * Wraps a QComboBox as a field control. init refills its items and resets the choice. Every change
 * of index passes through selectionChanged, which reports only when the value text differs from
 * the last one reported. writing_ marks changes the control makes itself, so refills and
 * programmatic selections stay quiet until setValue reports once at its end.
 */
#include "editor/gui/combo3.h"

#include <QComboBox>
#include <QEvent>

using namespace Qt::StringLiterals;

namespace velmora {

namespace {
constexpr int boxHeight = 252;
constexpr int tipGap = 48;
constexpr int tipHeight = 252;
} // namespace

Combo3::Combo3(QWidget* parent) : FieldControl(parent), box_(new QComboBox(this)) {
    box_->setObjectName(u"box"_s);
    box_->setMaxVisibleItems(20);
    // A wheel turned over a drop-down the person is not working in scrolls
    // the form around it rather than changing the choice.
    box_->setFocusPolicy(Qt::StrongFocus);
    // The box's events pass through eventFilter first, where wheel turns over an unfocused box are
    // taken away.
    box_->installEventFilter(this);
    connect(box_, &QComboBox::currentIndexChanged, this, &Combo3::selectionChanged);
}

void Combo3::init(const Dict& d, const Dict& baseData, int orderNum, int titleWidth, bool showTips,
                  int titleAlign) {
    init(d, baseData, orderNum, titleWidth, showTips, titleAlign, 0);
}

void Combo3::init(const Dict& d, const Dict& baseData, int orderNum, int titleWidth, bool showTips,
                  int titleAlign, int width) {
    // Clearing and refilling move the current index; writing_ keeps those moves from being
    // reported.
    writing_ = true;
    setUpCommon(d, orderNum, titleWidth, showTips, titleAlign);
    freeText_ = d.value(u"d"_s).toInt() == 320;
    box_->clear();
    box_->setEditable(freeText_);
    // Items keep baseData's order, showing the value text with the key stored as item data.
    for (qsizetype i = 0; i < baseData.count(); ++i)
        box_->addItem(baseData.valueAt(i).toText(), baseData.keyAt(i));
    // A freshly filled drop-down has nothing chosen.
    box_->setCurrentIndex(-1);
    const int controlWidth = width != 0 ? width : d.value(u"e"_s).toInt();
    place(box_, titleWidth, 0, controlWidth - titleWidth, boxHeight);
    placeTip(titleWidth, boxHeight + tipGap, controlWidth - titleWidth, showTips);
    // With tips the control is the box plus 300 twips for the tip line; without them, the box plus
    // the 48 twips gap.
    setSizeTwips(controlWidth, boxHeight + (showTips ? 300 : tipGap));
    // The fresh state becomes the baseline, so the first real choice is compared with it.
    lastValue_ = text();
    writing_ = false;
}

QString Combo3::text() const {
    // Kind 320 reads the typed text whether or not it matches an item.
    if (freeText_) return box_->currentText();
    return valueId();
}

QString Combo3::valueId() const {
    const int index = box_->currentIndex();
    if (index < 0) return {};
    // Typed text that differs from the chosen item's text means no item is chosen.
    if (freeText_ && box_->currentText() != box_->itemText(index)) return {};
    return box_->itemData(index).toString();
}

void Combo3::setValue(const Value& newValue) {
    const QString value = newValue.toText();
    writing_ = true;
    if (freeText_) {
        box_->setEditText(value);
    } else {
        int chosen = -1;
        for (int i = 0; i < box_->count(); ++i) {
            // Every match overwrites chosen, so with duplicate keys the last matching item is
            // selected.
            if (box_->itemData(i).toString() == value) chosen = i;
        }
        if (chosen >= 0) box_->setCurrentIndex(chosen);
    }
    writing_ = false;
    // Run after writing_ is cleared, so the new value is reported once, and only when it differs
    // from the last reported.
    selectionChanged();
}

bool Combo3::eventFilter(QObject* watched, QEvent* event) {
    if (watched == box_ && event->type() == QEvent::Wheel && !box_->hasFocus()) {
        event->ignore();
        // ignore() together with true keeps the box from handling the wheel but leaves the event
        // unaccepted, so it travels on to the parent widgets.
        return true;
    }
    return FieldControl::eventFilter(watched, event);
}

void Combo3::selectionChanged() {
    if (writing_) return;
    const QString now = text();
    if (now != lastValue_) Q_EMIT valueChange(now, fieldId());
    lastValue_ = now;
}

} // namespace velmora
