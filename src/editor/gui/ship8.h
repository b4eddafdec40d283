#pragma once

#include "editor/gui/fieldcontrol.h"

#include <vector>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace velmora {

class Combo3;

// Freight of a product: a freight template of the back office ("tempname:"
// and its id) or the product's own freight per carrier (a JSON object
// carrier -> {"type", "discount"} of the ticked carriers; empty text when
// none is ticked). The carrier rows show only while custom freight is chosen.
class Ship8 : public FieldControl {
    Q_OBJECT

public:
    // carrierDefs: carrier key -> {"title", and "discount" for carriers that take one}.
    explicit Ship8(const Dict& carrierDefs, QWidget* parent = nullptr);

    // baseData: the freight templates, id -> name.
    void init(const Dict& d, const Dict& baseData = Dict(), int orderNum = 0, int titleWidth = 1500,
              bool showTips = true, int titleAlign = 1) override;

    Value value() const override;
    void setValue(const Value& value) override;

    Combo3* tempname() const { return tempname_; }
    struct Row {
        QString key;
        QFrame* group = nullptr;
        QCheckBox* company = nullptr;
        QRadioButton* stand = nullptr;
        QRadioButton* free = nullptr;
        QLineEdit* discount = nullptr;
        QLabel* discountTitle = nullptr;
        QLabel* percent = nullptr;
        bool hasDiscount = false;
    };
    const std::vector<Row>& rows() const { return rows_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void templateChanged();
    int customHeight() const;
    int templateHeight() const;

    Dict carrierDefs_;
    Combo3* tempname_;
    std::vector<Row> rows_;
    int titleWidth_ = 1500;
};

} // namespace velmora
