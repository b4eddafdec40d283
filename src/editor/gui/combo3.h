#pragma once

#include "editor/gui/fieldcontrol.h"

class QComboBox;

namespace velmora {

// Drop-down of options: choice only (kind 310, the value is the chosen key)
// or with free text (kind 320, the value is the text). Items show the option
// text and carry its key.
class Combo3 : public FieldControl {
    Q_OBJECT

public:
    explicit Combo3(QWidget* parent = nullptr);

    // Refills the items from baseData (key -> text) in its order.
    void init(const Dict& d, const Dict& baseData = Dict(), int orderNum = 0, int titleWidth = 1500,
              bool showTips = true, int titleAlign = 1) override;
    // width 0 uses the definition's "e".
    void init(const Dict& d, const Dict& baseData, int orderNum, int titleWidth, bool showTips,
              int titleAlign, int width);

    Value value() const override { return text(); }
    // The value as text.
    QString text() const;
    // Kind 320 sets the text; kind 310 selects the item whose key equals the
    // value exactly, and keeps the selection when none does.
    void setValue(const Value& value) override;
    // Key of the selected item; empty when none is selected.
    QString valueId() const;

    QComboBox* box() const { return box_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void selectionChanged();

    QComboBox* box_;
    bool freeText_ = false;
    bool writing_ = false;
    QString lastValue_;
};

} // namespace velmora
