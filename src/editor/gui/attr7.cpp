/*
 * Rebuilds an attribute panel from the category's attribute tree filtered by the current values.
 * Each rebuild hides every pooled child and asks buildAttrFields which definitions to show. It
 * then takes a child of the matching kind for each definition, sizes and stacks it, resizes the
 * frame and reports the difference in height. Children live on between rebuilds and are reused in
 * pool order, so one control may stand for a different attribute after each rebuild. A choice in a
 * list or drop-down schedules a rebuild through the event loop; text boxes only check themselves.
 */
#include "editor/gui/attr7.h"

#include "backoffice/attrtree.h"
#include "backoffice/category.h"
#include "editor/fieldkinds.h"
#include "editor/gui/combo3.h"
#include "editor/gui/input1.h"
#include "editor/gui/list2.h"
#include "startup/fieldrules.h"

#include <QGroupBox>
#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace velmora {

namespace {
// Measures in twips, the unit of setSizeTwips and heightTwips; the frame starts 492 high before
// any attribute is placed.
constexpr int firstFrameHeight = 492;
constexpr int firstChildTop = 240;
constexpr int frameBottom = 120;
constexpr int childLeft = 100;
constexpr int childRight = 200;
constexpr int childTitleWidth = 3000;
constexpr int tipHeight = 252;

// The next control of a pool not yet taken in this rebuild; created is set
// when the pool had to grow.
template <typename Control>
FieldControl* nextOf(std::vector<Control*>& pool, size_t& taken, QWidget* parent, bool& created) {
    // taken counts the entries of this pool already handed out in this rebuild; with a pool of 2
    // and taken at 2 a third control is created under parent, so pools only grow.
    created = taken == pool.size();
    if (created) pool.push_back(new Control(parent));
    return pool[taken++];
}
} // namespace

Attr7::Attr7(Database& dataConn, QWidget* parent)
    : FieldControl(parent), dataConn_(dataConn), box_(new QGroupBox(this)) {
    box_->setObjectName(u"box"_s);
}

void Attr7::init(const Dict& d, const Dict& baseData, int orderNum, int titleWidth, bool showTips,
                 int titleAlign) {
    Q_UNUSED(baseData);
    setUpCommon(d, orderNum, titleWidth, showTips, titleAlign);
    titleWidth_ = titleWidth;
    showTips_ = showTips;
    frameHeight_ = firstFrameHeight;
    const int e = d.value(u"e"_s).toInt();
    place(box_, titleWidth, 0, e - titleWidth, frameHeight_);
    placeTip(titleWidth, frameHeight_, e - titleWidth, showTips);
    setSizeTwips(e, frameHeight_ + (showTips ? tipHeight : 0));
    changeCate(QString());
}

void Attr7::changeCate(const QString& cate) {
    attrTree_ = getAttrTree(dataConn_, cate);
    setValue(va, false);
}

int Attr7::poolSize(int kind) const {
    switch (controlKind(kind)) {
    case ControlKind::Input:
        return int(inputs_.size());
    case ControlKind::List:
        return int(lists_.size());
    case ControlKind::Combo:
        return int(combos_.size());
    default:
        return 0;
    }
}

FieldControl* Attr7::takeChild(int kind, std::vector<size_t>& taken) {
    bool created = false;
    FieldControl* child = nullptr;
    switch (controlKind(kind)) {
    case ControlKind::List:
        child = nextOf(lists_, taken[1], box_, created);
        break;
    case ControlKind::Combo:
        child = nextOf(combos_, taken[2], box_, created);
        break;
    default:
        // Attribute definitions only ever ask for the three simple kinds;
        // anything else is typed in.
        child = nextOf(inputs_, taken[0], box_, created);
        break;
    }
    // Only a newly created child is connected, so a reused child never gets a second connection
    // and reports each change once.
    if (created) connect(child, &FieldControl::valueChange, this, &Attr7::childChanged);
    return child;
}

void Attr7::setValue(const Value& val, bool isVali) {
    // Kept off while children are refilled, so their valueChange signals during this rebuild are
    // ignored by childChanged instead of scheduling another rebuild.
    eventsEnabled_ = false;
    // Every pooled child is hidden first; the loop below shows only the ones it reuses, so
    // leftovers stay hidden but kept for later rebuilds.
    for (auto* child : inputs_)
        child->hide();
    for (auto* child : lists_)
        child->hide();
    for (auto* child : combos_)
        child->hide();
    const Dict values = val.toDict();
    int top = firstChildTop;
    int position = 0;
    dd_ = Dict();
    childMap_.clear();
    // Fills dd_ with the definitions to show; the values decide which attributes hanging under a
    // chosen value are included.
    buildAttrFields(attrTree_, dd_, values, QString());
    // One counter per pool: index 0 text boxes, 1 lists, 2 drop-downs, as takeChild reads them.
    std::vector<size_t> taken(3, 0);
    // Each attribute takes the panel's width, so that long value names
    // ("Automatic Self-Wind(自动机械表)") show whole.
    const int room = definition().value(u"e"_s).toInt() - titleWidth_ - childLeft - childRight;
    for (qsizetype i = 0; i < dd_.count(); ++i) {
        const QString& key = dd_.keyAt(i);
        Dict definition = dd_.valueAt(i).toDict();
        // Widths only grow: with e 9000 and title width 1500, room is 9000-1500-100-200 = 7200, so
        // a definition asking 5000 gets 7200 and one asking 8000 keeps 8000.
        definition.set(u"e"_s, std::max(definition.value(u"e"_s).toInt(), room));
        FieldControl* child = takeChild(definition.value(u"d"_s).toInt(), taken);
        childMap_.insert(key, child);
        // Each child gets the attribute's options from "bb" and a fixed 3000 title width, whatever
        // the panel's own is.
        child->init(definition, definition.value(u"bb"_s).toDict(), position, childTitleWidth);
        child->setValue(values.text(key));
        place(child, childLeft, top, child->widthTwips(), child->heightTwips());
        child->show();
        top += child->heightTwips();
        ++position;
    }
    // Example: two children 300 high end at top 240+300+300 = 840, so the frame becomes 960; from
    // the starting 492 that reports a change of 468.
    const int newFrameHeight = top + frameBottom;
    const int changeH = newFrameHeight - frameHeight_;
    frameHeight_ = newFrameHeight;
    const int e = definition().value(u"e"_s).toInt();
    place(box_, titleWidth_, 0, e - titleWidth_, frameHeight_);
    placeTip(titleWidth_, frameHeight_, e - titleWidth_, showTips_);
    setSizeTwips(e, frameHeight_ + (showTips_ ? tipHeight : 0));
    // Sent on every rebuild, even for a change of 0, with this field's order so the container
    // shifts only the fields after it.
    Q_EMIT heightChange(changeH, order());
    if (isVali) showInfo(true);
    eventsEnabled_ = true;
}

Value Attr7::value() const {
    Dict values;
    for (qsizetype i = 0; i < dd_.count(); ++i) {
        const FieldControl* child = childMap_.value(dd_.keyAt(i));
        if (child == nullptr) break;
        values.set(dd_.keyAt(i), child->value().toText());
    }
    return values;
}

void Attr7::showInfo(bool isErr, const QString& info) {
    Q_UNUSED(isErr);
    Q_UNUSED(info);
    for (qsizetype i = 0; i < dd_.count(); ++i) {
        FieldControl* child = childMap_.value(dd_.keyAt(i));
        if (child == nullptr) continue;
        // Each child is checked against its own attribute definition; an empty message clears its
        // mark.
        const QString message = checkValue(child->value().toText(), dd_.valueAt(i).toDict());
        child->showInfo(!message.isEmpty(), message);
    }
}

void Attr7::childChanged(const QString& newvalue, const QString& key) {
    if (!eventsEnabled_) return;
    FieldControl* child = childMap_.value(key);
    // After a rebuild a pooled child may stand for another key, so only the child now mapped to
    // key is heeded.
    if (child == nullptr || child != sender()) return;
    // Typing never changes which attributes appear, so a text box is only checked, without a
    // rebuild.
    if (qobject_cast<Input1*>(child) != nullptr) {
        const QString message = checkValue(newvalue, dd_.value(key).toDict());
        child->showInfo(!message.isEmpty(), message);
        return;
    }
    // The list that reported the choice is re-filled by the rebuild, so the
    // rebuild waits until the list has finished handling its own change.
    if (rebuildPending_) return;
    // Several choices made before the timer fires share one rebuild.
    rebuildPending_ = true;
    QTimer::singleShot(0, this, &Attr7::rebuildWithCurrentValues);
}

void Attr7::rebuildWithCurrentValues() {
    // Cleared before rebuilding so the next choice schedules a fresh rebuild; the rebuild reads
    // what the children show now and checks every child.
    rebuildPending_ = false;
    setValue(value(), true);
}

} // namespace velmora
