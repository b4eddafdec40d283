#include "editor/gui/list2.h"

#include "common/gui/twips.h"

#include <QListWidget>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace velmora {

namespace {
constexpr int itemHeight = 200;
constexpr int tipHeight = 252;
// A longer list scrolls.
constexpr int mostRowsShown = 8;
const QString separator = QStringLiteral("|||");
} // namespace

int List2::boxHeightTwips() const {
    // The rows as the list draws them in its font (a CJK font needs more than
    // the nominal row), all of them up to mostRowsShown, and the frame.
    box_->ensurePolished();
    const int rows = std::min(box_->count(), mostRowsShown);
    if (rows == 0) return 0;
    const double row = std::max(double(itemHeight), pixelsToTwips(box_->sizeHintForRow(0)));
    return int(std::ceil(row * rows + pixelsToTwips(2 * box_->frameWidth())));
}

List2::List2(QWidget* parent) : FieldControl(parent), box_(new QListWidget(this)) {
    box_->setObjectName(u"box"_s);
    connect(box_, &QListWidget::itemSelectionChanged, this, &List2::selectionChanged);
    // A list of several values shows a tick box by each: a click on the box
    // chooses the value as a click on its text does.
    connect(box_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (!several_ || syncing_) return;
        syncing_ = true;
        item->setSelected(item->checkState() == Qt::Checked);
        syncing_ = false;
        selectionChanged();
    });
}

void List2::init(const Dict& d, const Dict& baseData, int orderNum, int titleWidth, bool showTips,
                 int titleAlign) {
    writing_ = true;
    setUpCommon(d, orderNum, titleWidth, showTips, titleAlign);
    several_ = d.value(u"d"_s).toInt() == 220;
    box_->clear();
    box_->setSelectionMode(several_ ? QAbstractItemView::MultiSelection : QAbstractItemView::SingleSelection);
    for (qsizetype i = 0; i < baseData.count(); ++i) {
        auto* item = new QListWidgetItem(baseData.valueAt(i).toText(), box_);
        item->setData(Qt::UserRole, baseData.keyAt(i));
        if (several_) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
    }
    const int e = d.value(u"e"_s).toInt();
    const int boxHeight = boxHeightTwips();
    place(box_, titleWidth, 0, e - titleWidth, boxHeight);
    placeTip(titleWidth, boxHeight, e - titleWidth, showTips);
    setSizeTwips(e, boxHeight + (showTips ? tipHeight : 0));
    lastValue_ = text();
    writing_ = false;
}

QString List2::text() const {
    QStringList keys;
    for (int i = 0; i < box_->count(); ++i) {
        const QListWidgetItem* item = box_->item(i);
        if (item == nullptr || !item->isSelected()) continue;
        keys.append(item->data(Qt::UserRole).toString());
        if (!several_) break;
    }
    return keys.join(separator);
}

void List2::setValue(const Value& newValue) {
    const QString value = newValue.toText();
    // The items are selected one by one; the change is reported once, after all of them.
    writing_ = true;
    const QString wanted = separator + value + separator;
    for (int i = 0; i < box_->count(); ++i) {
        QListWidgetItem* item = box_->item(i);
        const QString key = item->data(Qt::UserRole).toString();
        if (!wanted.contains(separator + key + separator, Qt::CaseInsensitive)) continue;
        if (several_)
            item->setSelected(true);
        else
            box_->setCurrentItem(item, QItemSelectionModel::ClearAndSelect);
    }
    writing_ = false;
    selectionChanged();
}

void List2::selectionChanged() {
    if (several_ && !syncing_) {
        syncing_ = true;
        for (int i = 0; i < box_->count(); ++i) {
            QListWidgetItem* item = box_->item(i);
            item->setCheckState(item->isSelected() ? Qt::Checked : Qt::Unchecked);
        }
        syncing_ = false;
    }
    if (writing_) return;
    const QString now = text();
    if (now != lastValue_) Q_EMIT valueChange(now, fieldId());
    lastValue_ = now;
}

} // namespace velmora
