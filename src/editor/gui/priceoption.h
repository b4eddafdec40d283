#pragma once

#include "common/json.h"

#include <QWidget>

#include <vector>

class QPushButton;

namespace velmora {

class Input1;

// One option of a price table: its name and its quantity tiers, each a row of
// "min", "max", "pri" and "days" cells. Tiers are added up to the price
// field's "f" and removed from the end.
class PriceOption : public QWidget {
    Q_OBJECT

public:
    // fieldDefs gives the definitions of the cells ("option", "min", "max", "pri", "days").
    explicit PriceOption(const Dict& fieldDefs, QWidget* parent = nullptr);

    void init(const Dict& d);
    // {"option": name, "lines": [{"min", "max", "pri", "days"} as numbers]}.
    Dict value() const;
    void setValue(const Dict& value);
    // Validates every cell again; each shows its own result.
    void showInfo(bool isErr = false, const QString& info = QString());

    int heightTwips() const { return heightTwips_; }
    int tierCount() const { return int(rows_.size()); }
    void addTier();
    void deleteTier(int r);

    Input1* optionName() const { return optionname_; }
    struct Row {
        Input1* min = nullptr;
        Input1* max = nullptr;
        Input1* pri = nullptr;
        Input1* days = nullptr;
        QPushButton* deleteline = nullptr;
        int top = 0; // twips
    };
    const std::vector<Row>& rows() const { return rows_; }

Q_SIGNALS:
    void heightChange(int changeH);

private:
    void addRow();
    void updateHeight(bool report);
    void validateCell(Input1* cell);

    Dict fieldDefs_;
    Dict d_;
    Input1* optionname_;
    QPushButton* addline_;
    std::vector<Row> rows_;
    int heightTwips_ = 0;
};

} // namespace velmora
