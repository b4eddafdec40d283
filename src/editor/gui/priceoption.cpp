/*
 * Builds one option of a price table: an option-name cell above rows of min, max, price and days
 * cells, with an add-tier button under the last row. rows_ lists the tiers from top to bottom, and
 * each Row records its cells and its top in twips, which addRow uses to place the next row. Every
 * addition or removal runs updateHeight, which moves the add button, fixes the widget's size and
 * emits heightChange so the owner can lay out again. Cells are checked against their definitions
 * whenever they change and again on showInfo.
 */
#include "editor/gui/priceoption.h"

#include "common/gui/twips.h"
#include "editor/editorvalues.h"
#include "editor/gui/input1.h"
#include "startup/fieldrules.h"

#include <QPushButton>

#include <initializer_list>

using namespace Qt::StringLiterals;

namespace velmora {

namespace {
constexpr int firstTiers = 4;
constexpr int buttonHeight = 300;
constexpr int tierGap = 90;

void placeTwips(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}
} // namespace

PriceOption::PriceOption(const Dict& fieldDefs, QWidget* parent)
    : QWidget(parent), fieldDefs_(fieldDefs), optionname_(new Input1(this)),
      addline_(new QPushButton(u"增加价格区间"_s, this)) {
    optionname_->setObjectName(u"optionname"_s);
    addline_->setObjectName(u"addline"_s);
    connect(addline_, &QPushButton::clicked, this, &PriceOption::addTier);
    connect(optionname_, &FieldControl::valueChange, this, [this] { validateCell(optionname_); });
}

void PriceOption::init(const Dict& d) {
    d_ = d;
    optionname_->init(fieldDefs_.value(u"option"_s).toDict(), Dict(), 0, 500, true, 0);
    placeTwips(optionname_, 0, 0, optionname_->widthTwips(), optionname_->heightTwips());
    // Old rows are deleted at once, so a repeated init always starts again from exactly four
    // tiers.
    while (!rows_.empty()) {
        const Row& row = rows_.back();
        delete row.min;
        delete row.max;
        delete row.pri;
        delete row.days;
        delete row.deleteline;
        rows_.pop_back();
    }
    for (int i = 0; i < firstTiers; ++i)
        addRow();
    updateHeight(false);
}

void PriceOption::addRow() {
    // Row 0 sits under the option name, and each later row starts 90 twips below the previous
    // row's min cell.
    const int r = int(rows_.size());
    // A gap between tiers keeps one tier's message off the next tier's boxes.
    const int top =
        r == 0 ? optionname_->heightTwips() : rows_.back().top + rows_.back().min->heightTwips() + tierGap;
    Row row;
    row.top = top;
    auto cell = [this, top](const QString& key, int left, int titleWidth) {
        auto* input = new Input1(this);
        input->setObjectName(key + u"cell"_s);
        input->init(fieldDefs_.value(key).toDict(), Dict(), 0, titleWidth, true, 0, 0, true);
        placeTwips(input, left, top, input->widthTwips(), input->heightTwips());
        input->show();
        connect(input, &FieldControl::valueChange, this, [this, input] { validateCell(input); });
        return input;
    };
    row.min = cell(u"min"_s, 0, 350);
    row.max = cell(u"max"_s, 1080, 350);
    row.pri = cell(u"pri"_s, 2160, 650);
    row.days = cell(u"days"_s, 4320, 650);
    row.deleteline = new QPushButton(u"删除区间"_s, this);
    row.deleteline->setObjectName(u"deleteline"_s);
    placeTwips(row.deleteline, 6000, top, 1000, buttonHeight);
    // The row is found by its min cell at click time, because removals shift the indexes that were
    // known when the row was created.
    connect(row.deleteline, &QPushButton::clicked, this, [this, min = row.min] {
        for (size_t i = 0; i < rows_.size(); ++i) {
            if (rows_[i].min == min) deleteTier(int(i));
        }
    });
    // Only the newest row shows a delete button, and row 0 never does, so tiers are removed from
    // the end and the first tier always stays.
    if (!rows_.empty()) rows_.back().deleteline->hide();
    row.deleteline->setVisible(r > 0);
    rows_.push_back(row);
}

void PriceOption::addTier() {
    if (int(rows_.size()) >= d_.value(u"f"_s).toInt()) return;
    addRow();
    updateHeight(true);
}

void PriceOption::deleteTier(int r) {
    if (r <= 0 || r >= int(rows_.size())) return;
    const Row row = rows_[size_t(r)];
    rows_.erase(rows_.begin() + r);
    // The button that asked for the removal is still running its click.
    for (QWidget* part :
         std::initializer_list<QWidget*>{row.min, row.max, row.pri, row.days, row.deleteline}) {
        part->hide();
        part->deleteLater();
    }
    // The row that is now last gets the delete button back, except when that row is row 0.
    if (r > 1) rows_[size_t(r - 1)].deleteline->show();
    updateHeight(true);
}

void PriceOption::updateHeight(bool report) {
    const Row& last = rows_.back();
    // Leaves room for the last row, the 300-twip add button and 60 twips more; the button's top
    // lands 330 twips above the new bottom.
    const int newHeight = last.top + last.min->heightTwips() + buttonHeight + 60;
    placeTwips(addline_, 0, newHeight - buttonHeight - 30, 1800, buttonHeight);
    // heightTwips_ starts at 0, so the first call's change is the whole height; init passes report
    // as false, so that change is not emitted.
    const int change = newHeight - heightTwips_;
    heightTwips_ = newHeight;
    setFixedSize(twipsToPixels(7100), twipsToPixels(newHeight));
    if (report && change != 0) Q_EMIT heightChange(change);
}

Dict PriceOption::value() const {
    List lines;
    for (const Row& row : rows_) {
        Dict tier;
        tier.set(u"min"_s, numberValue(row.min->text()));
        tier.set(u"max"_s, numberValue(row.max->text()));
        tier.set(u"pri"_s, numberValue(row.pri->text()));
        tier.set(u"days"_s, numberValue(row.days->text()));
        lines.append(tier);
    }
    return Dict{{u"option"_s, optionname_->text()}, {u"lines"_s, lines}};
}

void PriceOption::setValue(const Dict& value) {
    optionname_->setValue(value.text(u"option"_s));
    const List lines = value.value(u"lines"_s).toList();
    const int wanted = std::max<int>(1, int(lines.count()));
    // Tiers are added up to the wanted count but never past "f"; six lines with an "f" of 5 give
    // five rows, and the sixth line is dropped. Each addition or removal reports its height.
    while (int(rows_.size()) < wanted && int(rows_.size()) < d_.value(u"f"_s).toInt())
        addTier();
    while (int(rows_.size()) > wanted)
        deleteTier(int(rows_.size()) - 1);
    for (size_t i = 0; i < rows_.size(); ++i) {
        // Lines are read from position 1, so row i takes line i + 1.
        const Dict tier = lines.at(qsizetype(i) + 1).toDict();
        rows_[i].min->setValue(tier.text(u"min"_s));
        rows_[i].max->setValue(tier.text(u"max"_s));
        rows_[i].pri->setValue(tier.text(u"pri"_s));
        rows_[i].days->setValue(tier.text(u"days"_s));
    }
}

void PriceOption::showInfo(bool, const QString&) {
    validateCell(optionname_);
    for (const Row& row : rows_) {
        validateCell(row.min);
        validateCell(row.max);
        validateCell(row.pri);
        validateCell(row.days);
    }
}

void PriceOption::validateCell(Input1* cell) {
    // An empty message from checkValue means the cell passes and is shown without an error.
    const QString message = checkValue(cell->text(), cell->definition());
    cell->showInfo(!message.isEmpty(), message);
}

} // namespace velmora
