#pragma once

#include "editor/gui/fieldcontrol.h"

#include <array>

class QListWidget;

namespace velmora {

class Database;

// Category picker: up to four cascading lists, one per level of the category
// tree, walked down until a leaf is chosen. The value is the leaf's id, or
// empty text while no leaf is chosen. Each choice is reported once by
// valueChange: a leaf with its id, a cleared level with empty text; choosing
// a category with children only opens the next list.
class Cate6 : public FieldControl {
    Q_OBJECT

public:
    static constexpr int levels = 4;

    // The lists are read from table cate of dataConn at every choice.
    explicit Cate6(Database& dataConn, QWidget* parent = nullptr);

    // baseData is not used: the top level comes from the category table.
    void init(const Dict& d, const Dict& baseData = Dict(), int orderNum = 0, int titleWidth = 1500,
              bool showTips = true, int titleAlign = 1) override;

    Value value() const override { return text(); }
    // The id chosen in the current level's list when it is a leaf; else empty.
    QString text() const;
    // Selects the category's chain level by level and then reports the value
    // read back once. A chain that leaves the tree stops at the level that
    // lacks the id, with nothing chosen there, so a category a refresh
    // removed reads as empty instead of keeping the earlier choice.
    void setValue(const Value& value) override;

    QListWidget* box(int level) const { return boxes_[size_t(level)]; }
    // The level of the list where the last choice was made.
    int currentLevel() const { return level_; }

private:
    void userChoice(int level);
    // Hides the lists after level and opens the next one when the choice has
    // children. True when the choice ends the walk (a leaf or nothing chosen).
    bool applyChoice(int level);
    void fill(int level, const QString& parentId);

    Database& dataConn_;
    std::array<QListWidget*, levels> boxes_{};
    int level_ = 0;
    bool writing_ = false;
};

} // namespace velmora
