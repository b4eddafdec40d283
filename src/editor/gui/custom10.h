#pragma once

#include "editor/gui/fieldcontrol.h"

#include <vector>

class QPushButton;

namespace velmora {

class Input1;

// Custom attributes of a product: rows of a name and a value cell, added up
// to the definition's "f" and removed from the end; the first row stays.
class Custom10 : public FieldControl {
    Q_OBJECT

public:
    // fieldDefs gives the cell definitions "customname" and "customvalue".
    explicit Custom10(const Dict& fieldDefs, QWidget* parent = nullptr);

    void init(const Dict& d, const Dict& baseData = Dict(), int orderNum = 0, int titleWidth = 1500,
              bool showTips = true, int titleAlign = 1) override;

    // name -> value of the rows whose name and value are both filled, a new dictionary.
    Value value() const override;
    void setValue(const Value& value) override;
    // Validates every filled row's cells; each shows its own result.
    void showInfo(bool isErr, const QString& info = QString()) override;

    // False while a row has a name without a value or a value without a
    // name: reading would drop that row.
    bool rowsComplete() const;

    void addRow();
    void deleteRow();
    struct Row {
        Input1* nam = nullptr;
        Input1* valu = nullptr;
        int top = 0; // twips
    };
    const std::vector<Row>& rows() const { return rows_; }

private:
    void createRow();
    void updateHeight(bool report);
    void validateRow(const Row& row);

    Dict fieldDefs_;
    QPushButton* add_;
    QPushButton* delete_;
    std::vector<Row> rows_;
    int titleWidth_ = 1500;
};

} // namespace velmora
