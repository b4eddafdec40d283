#pragma once

#include "editor/gui/fieldcontrol.h"

class QListWidget;

namespace velmora {

// List box of options: one choice (kind 210) or several (kind 220, the
// chosen keys joined by "|||"). Items show the option text and carry its key.
class List2 : public FieldControl {
    Q_OBJECT

public:
    explicit List2(QWidget* parent = nullptr);

    // Refills the items from baseData (key -> text) in its order.
    void init(const Dict& d, const Dict& baseData = Dict(), int orderNum = 0, int titleWidth = 1500,
              bool showTips = true, int titleAlign = 1) override;

    Value value() const override { return text(); }
    // The value as text.
    QString text() const;
    // Selects every item whose key is one of the "|||"-separated parts
    // (letter case ignored); earlier choices stay selected.
    void setValue(const Value& value) override;

    QListWidget* box() const { return box_; }

private:
    void selectionChanged();
    int boxHeightTwips() const;

    QListWidget* box_;
    bool several_ = false;
    bool writing_ = false;
    // True while the tick boxes and the selection are being made to agree.
    bool syncing_ = false;
    QString lastValue_;
};

} // namespace velmora
