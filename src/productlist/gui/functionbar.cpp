/*
 * Builds the function bar from the functionButtons table, placing each button at its twip
 * position. Page buttons, with indexes FirstPage through LastPage, move the bar's own page state,
 * redraw the label and emit changePage. All other buttons emit clickFunc with their caption.
 */
#include "productlist/gui/functionbar.h"

#include "common/gui/twips.h"

#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace velmora {

namespace {
constexpr int buttonWidth = 900;
constexpr int barHeight = 330;
constexpr int labelWidth = 3600;
} // namespace

FunctionBar::FunctionBar(QWidget* parent) : QWidget(parent), label_(new QLabel(this)) {
    setObjectName(u"gridFunc"_s);
    for (const FunctionButton& entry : functionButtons) {
        // Captions in the table are UTF-16 text.
        const QString caption = QString::fromUtf16(entry.caption);
        auto* button = new QPushButton(caption, this);
        button->setGeometry(twipsToPixels(entry.left), 0, twipsToPixels(buttonWidth),
                            twipsToPixels(barHeight));
        const int index = entry.index;
        connect(button, &QPushButton::clicked, this,
                [this, index, caption] { buttonClicked(index, caption); });
        buttons_.insert(index, button);
    }
    label_->setObjectName(u"pageLabel"_s);
    label_->setGeometry(twipsToPixels(pageLabelLeft), 0, twipsToPixels(labelWidth), twipsToPixels(barHeight));
    label_->setText(labelText());
    // The minimum width reaches the label's right edge, so resizing the bar never hides the label.
    setMinimumSize(twipsToPixels(pageLabelLeft + labelWidth), twipsToPixels(barHeight));
}

void FunctionBar::initPage(int pageCount, int productCount, int currentPage) {
    pages_ = PageState{currentPage, pageCount, productCount};
    label_->setText(labelText());
}

QString FunctionBar::labelText() const {
    return pageLabel(pages_);
}

void FunctionBar::buttonClicked(int index, const QString& caption) {
    // Indexes outside the page range are commands, reported by caption.
    if (index < FirstPage || index > LastPage) {
        Q_EMIT clickFunc(caption);
        return;
    }
    const int page = pageAfterButton(index, pages_);
    // A page of 0 means the button leads nowhere, so nothing changes and nothing is emitted.
    if (page == 0) return;
    pages_.current = page;
    label_->setText(labelText());
    Q_EMIT changePage(page);
}

} // namespace velmora
