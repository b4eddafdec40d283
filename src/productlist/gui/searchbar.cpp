/*
 * Builds and places the search bar's text box, four drop-downs and button, and turns a button
 * click into one searchClick carrying the five fields' current texts. The constructor only creates
 * the children and wires the button; init must run before the bar is usable, since it fills the
 * drop-downs, sets every position and sets the minimum size. Positions are worked out in twips and
 * converted to pixels when applied.
 */
#include "productlist/gui/searchbar.h"

#include "common/gui/twips.h"
#include "editor/gui/combo3.h"
#include "editor/gui/input1.h"
#include "startup/optionlists.h"
#include "startup/session.h"

#include <QComboBox>
#include <QIcon>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace velmora {

namespace {
// All four values are twips: the gap between boxes, the wider gap before the button, the top of
// the second row and the button's side.
constexpr int gap = 120;
constexpr int buttonGap = 252;
constexpr int secondRowTop = 360;
constexpr int buttonSize = 300;
} // namespace

SearchBar::SearchBar(Session& session, QWidget* parent)
    : QWidget(parent), session_(session), title_(new Input1(this)), group_(new Combo3(this)),
      checkStatus_(new Combo3(this)), uploadStatus_(new Combo3(this)), category_(new Combo3(this)),
      button_(new QToolButton(this)) {
    button_->setObjectName(u"searchButton"_s);
    // The icon file is resolved under the session's path.
    button_->setIcon(QIcon(session_.path(u"skin/search.ico"_s)));
    button_->setAutoRaise(true);
    connect(button_, &QToolButton::clicked, this, &SearchBar::search);
}

void SearchBar::search() {
    // Products keep the group's name, so the group box's text, chosen or
    // typed, is what the search compares.
    Q_EMIT searchClick(title_->text(), group_->text(), checkStatus_->text(), uploadStatus_->text(),
                       category_->text());
}

void SearchBar::init(const Dict& categories) {
    const Dict& defs = session_.fieldDefs;
    title_->init(defs.value(u"name1"_s).toDict(), Dict(), 0, 900, false, 1, 900 + 3200, true);
    title_->move(0, 0);
    // left runs in twips along the first row: the title's width plus one gap gives the group box's
    // left edge.
    int left = title_->widthTwips() + gap;

    initCombo(group_, u"group1"_s, u"所有产品组"_s,
              readOptionList(session_, defs.value(u"group1"_s).toDict()), 750, 3200, left, 0);
    left += group_->widthTwips() + gap;

    Dict audit = readOptionList(session_, defs.value(u"checkstatus"_s).toDict());
    // The empty key and "0" are removed from the audit list before use, so neither appears as a
    // choice.
    audit.remove(QString());
    audit.remove(u"0"_s);
    initCombo(checkStatus_, u"checkstatus"_s, u"所有状态"_s, audit, 900, 2000, left, 0);

    // The category box starts the second row at the left edge, and left restarts from its width.
    initCombo(category_, u"cate"_s, u"所有类目"_s, categories, 900, 6525, 0, secondRowTop);
    left = category_->widthTwips() + gap;
    initCombo(uploadStatus_, u"uploadstatus"_s, u"所有状态"_s,
              readOptionList(session_, defs.value(u"uploadstatus"_s).toDict()), 900, 2000, left,
              secondRowTop);
    // The button sits buttonGap, not gap, past the upload status box.
    left += uploadStatus_->widthTwips() + buttonGap;
    button_->setGeometry(twipsToPixels(left), twipsToPixels(secondRowTop), twipsToPixels(buttonSize),
                         twipsToPixels(buttonSize));
    // The minimum size reaches the button's right and bottom edges; for example left 10000 gives
    // at least 10300 by 660 twips.
    setMinimumSize(twipsToPixels(left + buttonSize), twipsToPixels(secondRowTop + buttonSize));
}

void SearchBar::initCombo(Combo3* combo, const QString& fieldId, const QString& noFilterText,
                          const Dict& options, int titleWidth, int boxWidth, int left, int top) {
    // The no-filter entry goes only into the drop-down, never into the lists it was built from.
    Dict entries;
    // Set before the options so it is the drop-down's first item, the one setCurrentIndex(0) picks
    // below.
    entries.set(QString::fromUtf16(noFilter), noFilterText);
    for (qsizetype i = 0; i < options.count(); ++i)
        entries.set(options.keyAt(i), options.valueAt(i));
    // The whole combo is titleWidth + boxWidth twips wide, e.g. 900 + 2000 for the status boxes.
    combo->init(session_.fieldDefs.value(fieldId).toDict(), entries, 0, titleWidth, false, 1,
                titleWidth + boxWidth);
    // Chosen as an item, so that a drop-down with free text shows the entry's text too.
    combo->box()->setCurrentIndex(0);
    // left and top are twips, converted here like every other position.
    combo->move(twipsToPixels(left), twipsToPixels(top));
}

} // namespace velmora
