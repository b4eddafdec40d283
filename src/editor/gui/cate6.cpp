/*
 * Drives a row of list widgets over the category tree. Each list is filled with the children of
 * the choice above it. A choice either opens the next list, or, at a leaf or when nothing is
 * chosen, ends the walk and reports the value. Items carry each category's id in their user data.
 * setValue replays a stored category's chain through the same applyChoice path, with writing_ set
 * to keep the per-level reports quiet, and reports once at the end.
 */
#include "editor/gui/cate6.h"

#include "backoffice/category.h"
#include "common/text.h"

#include <QListWidget>
#include <QSignalBlocker>

using namespace Qt::StringLiterals;

namespace velmora {

namespace {
constexpr int boxWidth = 2532;
constexpr int boxHeight = 2500;
constexpr int boxStep = 2652; // width and a gap of 120
constexpr int tipHeight = 252;

// Id of the first selected item, or empty when nothing is selected; single selection makes it the
// only one.
QString chosenId(const QListWidget* box) {
    const QList<QListWidgetItem*> chosen = box->selectedItems();
    return chosen.isEmpty() ? QString() : chosen.front()->data(Qt::UserRole).toString();
}
} // namespace

Cate6::Cate6(Database& dataConn, QWidget* parent) : FieldControl(parent), dataConn_(dataConn) {
    for (int level = 0; level < levels; ++level) {
        auto* box = new QListWidget(this);
        box->setObjectName(u"box"_s + QString::number(level));
        box->setSelectionMode(QAbstractItemView::SingleSelection);
        // Each list reports its own level through the captured index.
        connect(box, &QListWidget::itemSelectionChanged, this, [this, level] { userChoice(level); });
        boxes_[size_t(level)] = box;
    }
}

void Cate6::init(const Dict& d, const Dict& baseData, int orderNum, int titleWidth, bool showTips,
                 int titleAlign) {
    Q_UNUSED(baseData);
    setUpCommon(d, orderNum, titleWidth, showTips, titleAlign);
    for (int level = 0; level < levels; ++level) {
        place(box(level), titleWidth + level * boxStep, 0, boxWidth, boxHeight);
        // Only the top list starts visible; deeper ones open as choices are made.
        box(level)->setVisible(level == 0);
    }
    const int e = d.value(u"e"_s).toInt();
    placeTip(titleWidth, boxHeight, e - titleWidth, showTips);
    setSizeTwips(e, boxHeight + (showTips ? tipHeight : 0));
    level_ = 0;
    // An empty parent id fills the top level.
    fill(0, QString());
}

void Cate6::fill(int level, const QString& parentId) {
    QListWidget* list = box(level);
    // Refilling is no choice of the person's.
    const QSignalBlocker quiet(list);
    list->clear();
    const List children = getChildCates(dataConn_, parentId);
    for (const Value& child : children.items()) {
        // Each item shows the category's "t" and carries its "v" as the id chosenId reads.
        auto* item = new QListWidgetItem(child.toDict().text(u"t"_s), list);
        item->setData(Qt::UserRole, child.toDict().text(u"v"_s));
    }
}

bool Cate6::applyChoice(int level) {
    level_ = level;
    for (int after = level + 1; after < levels; ++after)
        box(after)->hide();
    const QString id = chosenId(box(level));
    // A choice at the last level that still has children opens nothing and returns false, so
    // text() stays empty.
    if (id.isEmpty() || isLeafCate(dataConn_, id)) return true;
    if (level + 1 < levels) {
        fill(level + 1, id);
        box(level + 1)->show();
    }
    return false;
}

void Cate6::userChoice(int level) {
    // Selection changes made by setValue also arrive here and are dropped.
    if (writing_) return;
    if (applyChoice(level)) Q_EMIT valueChange(text(), fieldId());
}

QString Cate6::text() const {
    const QString id = chosenId(box(level_));
    return !id.isEmpty() && isLeafCate(dataConn_, id) ? id : QString();
}

void Cate6::setValue(const Value& newValue) {
    const QString wanted = trimBlanks(newValue.toText());
    const QStringList chain =
        wanted.isEmpty() ? QStringList() : getCateChain(dataConn_, wanted).split(u"|||"_s);
    writing_ = true;
    // Clearing the top list and applying that hides every deeper list before the chain is
    // replayed.
    box(0)->clearSelection();
    applyChoice(0);
    for (int level = 0; level < levels && level < chain.size(); ++level) {
        QListWidget* list = box(level);
        QListWidgetItem* match = nullptr;
        for (int row = 0; row < list->count() && match == nullptr; ++row) {
            if (list->item(row)->data(Qt::UserRole).toString() == chain[level]) match = list->item(row);
        }
        if (match == nullptr) {
            list->clearSelection();
            applyChoice(level);
            break;
        }
        // Selecting and then applying fills the next list, which the next pass searches; for a
        // chain A, B, C with C a leaf, the loop selects A, then B, then C and stops there.
        list->setCurrentItem(match, QItemSelectionModel::ClearAndSelect);
        list->scrollToItem(match, QAbstractItemView::PositionAtCenter);
        if (applyChoice(level)) break;
    }
    writing_ = false;
    // Reported even when nothing changed, with whatever text() reads back.
    Q_EMIT valueChange(text(), fieldId());
}

} // namespace velmora
