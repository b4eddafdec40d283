#pragma once

#include "editor/gui/fieldcontrol.h"

class QLineEdit;
class QPlainTextEdit;

namespace velmora {

// Text box: one line (kind 110) or several lines with a scroll bar (kind 120).
// Reports its value every time the box loses the focus.
class Input1 : public FieldControl {
    Q_OBJECT

public:
    explicit Input1(QWidget* parent = nullptr);

    void init(const Dict& d, const Dict& baseData = Dict(), int orderNum = 0, int titleWidth = 1500,
              bool showTips = true, int titleAlign = 1) override;
    // width 0 uses the definition's "e"; notshowxh true never shows the required mark.
    void init(const Dict& d, const Dict& baseData, int orderNum, int titleWidth, bool showTips,
              int titleAlign, int width, bool notshowxh = false);

    // The box text without leading and trailing blanks.
    Value value() const override { return text(); }
    // The value as text.
    QString text() const;
    void setValue(const Value& value) override;

    // The editing part, for containers that place the focus.
    QWidget* box() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* line_;
    QPlainTextEdit* text_;
    bool multiLine_ = false;
};

} // namespace velmora
