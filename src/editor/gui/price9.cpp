/*
 * Stacks one PriceOption group per product option under a row of add and delete buttons, and keeps
 * the stack laid out as groups grow, shrink, appear and go. groups_ is the stack in display order.
 * Every group's heightChange and every add or delete runs layOut, which moves the groups, resizes
 * the control and reports the change upward with heightChange. value and setValue map between the
 * groups and a dictionary of option name to tiers.
 */
#include "editor/gui/price9.h"

#include "common/gui/twips.h"
#include "editor/editorvalues.h"
#include "editor/gui/priceoption.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace velmora {

namespace {
constexpr int firstGroupTop = 260;
constexpr int groupGap = 200;
constexpr int buttonWidth = 1500;
constexpr int buttonHeight = 260;
} // namespace

Price9::Price9(const Dict& fieldDefs, QWidget* parent)
    : FieldControl(parent), fieldDefs_(fieldDefs), add_(new QPushButton(u"增加选项"_s, this)),
      delete_(new QPushButton(u"删除最后选项"_s, this)) {
    add_->setObjectName(u"add"_s);
    delete_->setObjectName(u"delete"_s);
    connect(add_, &QPushButton::clicked, this, &Price9::addOption);
    connect(delete_, &QPushButton::clicked, this, &Price9::deleteOption);
}

void Price9::init(const Dict& d, const Dict& baseData, int orderNum, int titleWidth, bool showTips,
                  int titleAlign) {
    Q_UNUSED(baseData);
    setUpCommon(d, orderNum, titleWidth, showTips, titleAlign);
    titleWidth_ = titleWidth;
    place(add_, titleWidth, 0, buttonWidth, buttonHeight);
    place(delete_, titleWidth + buttonWidth + 120, 0, buttonWidth, buttonHeight);
    // The hint starts after both buttons at titleWidth + 3000 + 240, which is 4740 twips for a
    // title width of 1500.
    const int tipLeft = titleWidth + 2 * buttonWidth + 240;
    // The hint line is as wide as the longer of its two texts, the hint and
    // the rule message, in the font; the control grows to the right for it.
    int tipWidth = d.value(u"e"_s).toInt() - tipLeft;
    for (const QString& text : {d.text(u"g"_s), priceTiersMessage})
        tipWidth = std::max(tipWidth, int(std::ceil(pixelsToTwips(tip_->fontMetrics().horizontalAdvance(text) + 4))));
    width_ = std::max(d.value(u"e"_s).toInt(), tipLeft + tipWidth);
    placeTip(tipLeft, 50, tipWidth, showTips);
    // Groups from an earlier init are deleted at once, before one fresh group is made.
    for (PriceOption* group : groups_)
        delete group;
    groups_.clear();
    auto* first = new PriceOption(fieldDefs_, this);
    first->setObjectName(u"priceOption0"_s);
    first->init(d);
    connect(first, &PriceOption::heightChange, this, [this] { layOut(true); });
    first->show();
    groups_.push_back(first);
    layOut(false);
}

void Price9::layOut(bool report) {
    int top = firstGroupTop;
    for (PriceOption* group : groups_) {
        group->move(twipsToPixels(titleWidth_), twipsToPixels(top));
        top += group->heightTwips() + groupGap;
    }
    // The height ends 350 twips below the last group; two groups of 1500 give 260 + 1700 + 1700 −
    // 200 + 350 = 3810.
    const int newHeight = top - groupGap + 350;
    const int change = newHeight - heightTwips();
    setSizeTwips(width_, newHeight);
    // Only init passes report as false, so the first layout raises no heightChange.
    if (report && change != 0) Q_EMIT heightChange(change, order());
}

void Price9::addOption() {
    auto* group = new PriceOption(fieldDefs_, this);
    group->setObjectName(u"priceOption"_s + QString::number(groups_.size()));
    group->init(definition());
    connect(group, &PriceOption::heightChange, this, [this] { layOut(true); });
    group->show();
    groups_.push_back(group);
    layOut(true);
}

void Price9::deleteOption() {
    // The first group is never removed, which also lets setValue's shrink loop stop at its target
    // of at least one.
    if (groups_.size() <= 1) return;
    PriceOption* last = groups_.back();
    // The group leaves groups_ before layOut so it is no longer counted, and deleteLater keeps the
    // object alive until control returns to the event loop.
    groups_.pop_back();
    last->hide();
    last->deleteLater();
    layOut(true);
}

Value Price9::value() const {
    Dict table;
    for (const PriceOption* group : groups_) {
        const Dict option = group->value();
        table.set(option.text(u"option"_s), option.value(u"lines"_s));
    }
    return table;
}

void Price9::setValue(const Value& value) {
    const Dict table = value.toDict();
    // An empty table still keeps one group, so wanted is at least 1; each add or delete on the way
    // reports its own height change.
    const size_t wanted = std::max<size_t>(1, size_t(table.count()));
    while (groups_.size() < wanted)
        addOption();
    while (groups_.size() > wanted)
        deleteOption();
    if (table.isEmpty()) {
        // No option: the one group left is cleared rather than keeping the last product's prices.
        groups_.front()->setValue(Dict{{u"option"_s, QString()}, {u"lines"_s, List()}});
        return;
    }
    for (qsizetype i = 0; i < table.count(); ++i)
        groups_[size_t(i)]->setValue(Dict{{u"option"_s, table.keyAt(i)}, {u"lines"_s, table.valueAt(i)}});
}

void Price9::showInfo(bool isErr, const QString& info) {
    for (PriceOption* group : groups_)
        group->showInfo();
    FieldControl::showInfo(isErr, info);
}

} // namespace velmora
