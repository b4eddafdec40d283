/*
 * Lays out two buttons on top and a stack of rows below them, each row a pair of text boxes built
 * from shared cell definitions. Rows are added only at the end, up to the definition's "f", and
 * removed from the end, always keeping one. Each addition or removal recomputes the height from
 * the last row and reports the difference by heightChange. setValue normalizes the given pairs and
 * brings the row count to match before writing them. value() reads back only the pairs with both
 * cells filled.
 */
#include "editor/gui/custom10.h"

#include "common/gui/twips.h"
#include "editor/gui/input1.h"
#include "startup/fieldrules.h"

#include <QPushButton>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace velmora {

namespace {
// Twips measures: the buttons take the top 300, rows start at 360, and 120 separates buttons and
// cells.
constexpr int buttonWidth = 1800;
constexpr int buttonHeight = 300;
constexpr int firstRowTop = 360;
constexpr int cellGap = 120;
constexpr int valueTitleWidth = 190;
} // namespace

Custom10::Custom10(const Dict& fieldDefs, QWidget* parent)
    : FieldControl(parent), fieldDefs_(fieldDefs), add_(new QPushButton(u"增加自定义属性"_s, this)),
      delete_(new QPushButton(u"删除最后的属性"_s, this)) {
    add_->setObjectName(u"add"_s);
    delete_->setObjectName(u"delete"_s);
    connect(add_, &QPushButton::clicked, this, &Custom10::addRow);
    connect(delete_, &QPushButton::clicked, this, &Custom10::deleteRow);
}

void Custom10::init(const Dict& d, const Dict& baseData, int orderNum, int titleWidth, bool showTips,
                    int titleAlign) {
    Q_UNUSED(baseData);
    setUpCommon(d, orderNum, titleWidth, showTips, titleAlign);
    titleWidth_ = titleWidth;
    place(add_, titleWidth, 0, buttonWidth, buttonHeight);
    place(delete_, titleWidth + buttonWidth + cellGap, 0, buttonWidth, buttonHeight);
    // The hint goes beside the buttons; the rows below show their own.
    const int tipLeft = titleWidth + 2 * (buttonWidth + cellGap);
    placeTip(tipLeft, 50, d.value(u"e"_s).toInt() - tipLeft, showTips);
    // A second init deletes the rows of the first and starts again from a single row.
    for (const Row& row : rows_) {
        delete row.nam;
        delete row.valu;
    }
    rows_.clear();
    createRow();
    // Not reported, since the container places this control after init using its size as it
    // stands.
    updateHeight(false);
}

void Custom10::createRow() {
    Row row;
    // Each row starts where the name cell of the row before ends, so rows stack down from 360.
    row.top = rows_.empty() ? firstRowTop : rows_.back().top + rows_.back().nam->heightTwips();
    row.nam = new Input1(this);
    row.nam->setObjectName(u"nam"_s);
    row.nam->init(fieldDefs_.value(u"customname"_s).toDict(), Dict(), 0, 0, true, 0, 0, true);
    place(row.nam, titleWidth_, row.top, row.nam->widthTwips(), row.nam->heightTwips());
    row.valu = new Input1(this);
    row.valu->setObjectName(u"valu"_s);
    const Dict valueDefinition = fieldDefs_.value(u"customvalue"_s).toDict();
    // The narrow column between the two boxes would cut the value's caption
    // ("属性值") to its first character; it widens to what the caption needs.
    const QString caption = valueDefinition.text(u"c"_s) + u":  "_s;
    // The caption's pixel advance is converted to twips and rounded up, so the caption is never
    // cut by a fraction.
    const int captionWidth = int(std::ceil(pixelsToTwips(fontMetrics().horizontalAdvance(caption))));
    row.valu->init(valueDefinition, Dict(), 0, std::max(valueTitleWidth, captionWidth), true, 0, 0, true);
    place(row.valu, titleWidth_ + row.nam->widthTwips() + cellGap, row.top, row.valu->widthTwips(),
          row.valu->heightTwips());
    row.nam->show();
    row.valu->show();
    // The lambdas keep a copy of the row, whose cell pointers stay valid even when rows_
    // reallocates.
    const Row added = row;
    connect(row.nam, &FieldControl::valueChange, this, [this, added] { validateRow(added); });
    connect(row.valu, &FieldControl::valueChange, this, [this, added] { validateRow(added); });
    rows_.push_back(row);
}

void Custom10::addRow() {
    // A limit of 0, as when "f" is missing, refuses every addition.
    if (int(rows_.size()) >= definition().value(u"f"_s).toInt()) return;
    createRow();
    updateHeight(true);
}

void Custom10::deleteRow() {
    // The first row always stays.
    if (rows_.size() <= 1) return;
    const Row last = rows_.back();
    // Removed from rows_ before the height is recomputed, so the new last row sets it; the cells
    // are hidden at once and destroyed later by the event loop.
    rows_.pop_back();
    last.nam->hide();
    last.valu->hide();
    last.nam->deleteLater();
    last.valu->deleteLater();
    updateHeight(true);
}

void Custom10::updateHeight(bool report) {
    const Row& last = rows_.back();
    const int newHeight = last.top + last.nam->heightTwips();
    // Example: one row at 360 with a name cell 300 high gives 660; a second row at 660 brings it
    // to 960, a change of 300.
    const int change = newHeight - heightTwips();
    setSizeTwips(definition().value(u"e"_s).toInt(), newHeight);
    if (report && change != 0) Q_EMIT heightChange(change, order());
}

Value Custom10::value() const {
    Dict pairs;
    for (const Row& row : rows_) {
        const QString name = row.nam->text();
        const QString text = row.valu->text();
        // A row with only one cell filled is left out, and a later row with the same name replaces
        // the earlier value.
        if (!name.isEmpty() && !text.isEmpty()) pairs.set(name, text);
    }
    return pairs;
}

void Custom10::setValue(const Value& value) {
    // Empty pairs are dropped, the count is limited and names and values are
    // made to follow their rules; a later pair whose name ends up equal to an
    // earlier one's replaces its value.
    const int most = definition().value(u"f"_s).toInt();
    const Dict given = value.toDict();
    Dict pairs;
    int kept = 0;
    for (qsizetype i = 0; i < given.count(); ++i) {
        QString name = given.keyAt(i);
        QString text = given.valueAt(i).toText();
        if (name.isEmpty() || text.isEmpty()) continue;
        // Only non-empty pairs count towards the limit.
        if (most > 0 && kept >= most) break;
        ++kept;
        normalizeValue(name, fieldDefs_.value(u"customname"_s).toDict());
        normalizeValue(text, fieldDefs_.value(u"customvalue"_s).toDict());
        pairs.set(name, text);
    }
    // An empty placeholder pair keeps one row, which the loops below then clear.
    if (pairs.isEmpty()) pairs.set(QString(), QString());
    // Adding and deleting use the same paths as the buttons, so each step reports its own height
    // change.
    while (rows_.size() < size_t(pairs.count()))
        addRow();
    while (rows_.size() > size_t(pairs.count()))
        deleteRow();
    for (qsizetype i = 0; i < pairs.count(); ++i) {
        rows_[size_t(i)].nam->setValue(pairs.keyAt(i));
        rows_[size_t(i)].valu->setValue(pairs.valueAt(i));
    }
}

void Custom10::showInfo(bool isErr, const QString& info) {
    Q_UNUSED(isErr);
    Q_UNUSED(info);
    for (const Row& row : rows_)
        validateRow(row);
}

bool Custom10::rowsComplete() const {
    for (const Row& row : rows_) {
        // Both cells empty or both filled passes; one without the other fails.
        if (row.nam->text().isEmpty() != row.valu->text().isEmpty()) return false;
    }
    return true;
}

void Custom10::validateRow(const Row& row) {
    // A row left wholly empty is no attribute and is not marked.
    const bool empty = row.nam->text().isEmpty() && row.valu->text().isEmpty();
    for (Input1* cell : {row.nam, row.valu}) {
        // Each cell is checked against the definition it was built from.
        const QString message = empty ? QString() : checkValue(cell->text(), cell->definition());
        cell->showInfo(!message.isEmpty(), message);
    }
}

} // namespace velmora
