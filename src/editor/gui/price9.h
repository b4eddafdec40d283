#pragma once

#include "editor/gui/fieldcontrol.h"

#include <vector>

class QPushButton;

namespace velmora {

class PriceOption;

// Price table of a product: one PriceOption group per option, stacked; the
// value maps each option name to its tiers. Options are added and removed at
// the end; the first group always stays.
class Price9 : public FieldControl {
    Q_OBJECT

public:
    // fieldDefs gives the definitions of the cells.
    explicit Price9(const Dict& fieldDefs, QWidget* parent = nullptr);

    void init(const Dict& d, const Dict& baseData = Dict(), int orderNum = 0, int titleWidth = 1500,
              bool showTips = true, int titleAlign = 1) override;

    // option name -> [{"min", "max", "pri", "days"}], a new dictionary.
    Value value() const override;
    void setValue(const Value& value) override;
    // Validates every cell of every group, then shows the control's own hint.
    void showInfo(bool isErr, const QString& info = QString()) override;

    void addOption();
    void deleteOption();
    const std::vector<PriceOption*>& groups() const { return groups_; }

private:
    void layOut(bool report);

    Dict fieldDefs_;
    QPushButton* add_;
    QPushButton* delete_;
    std::vector<PriceOption*> groups_;
    int titleWidth_ = 1500;
    int width_ = 0; // twips
};

} // namespace velmora
