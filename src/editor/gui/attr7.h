#pragma once

#include "editor/gui/fieldcontrol.h"

#include <QHash>

#include <vector>

class QGroupBox;

namespace velmora {

class Combo3;
class Database;
class Input1;
class List2;

// Attribute panel: one simple control per attribute of the current category,
// stacked in a frame. The value is attribute key -> value text. Every change
// of category, every written value and every choice in one of its lists
// rebuilds the panel from the category's attribute tree, so attributes that
// hang under a chosen value come and go; each rebuild reports the frame's
// change of height by heightChange. Children are kept in three pools (text
// boxes, lists, drop-downs) and reused.
class Attr7 : public FieldControl {
    Q_OBJECT

public:
    explicit Attr7(Database& dataConn, QWidget* parent = nullptr);

    // baseData is not used; the panel starts with no category.
    void init(const Dict& d, const Dict& baseData = Dict(), int orderNum = 0, int titleWidth = 1500,
              bool showTips = true, int titleAlign = 1) override;

    // Reads the category's attribute tree and rebuilds with va, unchecked.
    void changeCate(const QString& cate);
    // Rebuilds with val (attribute key -> value); isVali checks every child after.
    void setValue(const Value& val) override { setValue(val, true); }
    void setValue(const Value& val, bool isVali);
    // key -> child value for every attribute shown, in order.
    Value value() const override;
    // Both arguments are ignored: every child checks its own value.
    void showInfo(bool isErr, const QString& info = QString()) override;

    // The values a change of category applies: the container sets them when
    // it opens a product or starts a new one.
    Dict va;
    // Attribute key -> the attribute's field definition, in display order.
    const Dict& dd() const { return dd_; }
    FieldControl* child(const QString& key) const { return childMap_.value(key); }
    int frameHeight() const { return frameHeight_; }
    // Controls created so far in each pool, shown or not.
    int poolSize(int kind) const;

private:
    FieldControl* takeChild(int kind, std::vector<size_t>& taken);
    void childChanged(const QString& newvalue, const QString& key);
    void rebuildWithCurrentValues();

    Database& dataConn_;
    QGroupBox* box_;
    List attrTree_;
    Dict dd_;
    QHash<QString, FieldControl*> childMap_;
    std::vector<Input1*> inputs_;
    std::vector<List2*> lists_;
    std::vector<Combo3*> combos_;
    int titleWidth_ = 1500;
    bool showTips_ = true;
    int frameHeight_ = 0;
    bool eventsEnabled_ = true;
    bool rebuildPending_ = false;
};

} // namespace velmora
