/*
 * Shows a page of products in a table view over ProductGridModel with a tick header. Column 0
 * holds the ticks and column 1 the picture. The picture column width (pic_) and each row height
 * are kept in twips and converted to pixels only when applied, so zooming and resizing scale twip
 * values rather than rounded pixels. sizing_ is set while the grid sizes columns itself, so that
 * sectionResized then leaves the rows alone. setGrid must come before setPage, since row heights
 * are computed from pic_.
 */
#include "productlist/gui/productgrid.h"

#include "common/gui/twips.h"
#include "productlist/gridgeometry.h"
#include "productlist/gui/productgriddelegate.h"
#include "productlist/gui/productgridmodel.h"
#include "productlist/gui/tickheader.h"

using namespace Qt::StringLiterals;

namespace velmora {

ProductGrid::ProductGrid(ProductList& products, QWidget* parent)
    : QTableView(parent), products_(products), model_(new ProductGridModel(products, this)),
      header_(new TickHeader(this)) {
    setHorizontalHeader(header_);
    setModel(model_);
    setItemDelegate(new ProductGridDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setWordWrap(true);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    header_->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header_->setHighlightSections(false);
    // The tick column is narrower than the style's default minimum.
    header_->setMinimumSectionSize(1);

    connect(this, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) clickCell(index.row(), index.column());
    });
    // A tick in the header reaches only the model; setAllTicked also sets the header box.
    connect(header_, &TickHeader::tickToggled, this, [this](bool ticked) { model_->setAllTicked(ticked); });
    connect(header_, &QHeaderView::sectionResized, this, &ProductGrid::sectionResized);
}

void ProductGrid::setGrid() {
    // sizing_ stops the widths set below from rescaling rows.
    sizing_ = true;
    model_->setGrid();
    header_->setTicked(false);
    header_->setFixedHeight(twipsToPixels(headerHeight));
    setColumnTwips(0, tickColumnWidth);
    const QStringList columns = model_->columnIds();
    for (int i = 0; i < columns.size(); ++i)
        setColumnTwips(i + 1, products_.columnWidth(columns.at(i)));
    // pic_ starts as the first configured column's width, that of the picture column.
    pic_ = columns.isEmpty() ? 0 : products_.columnWidth(columns.first());
    rowHeights_.clear();
    sizing_ = false;
}

void ProductGrid::setPage(const GridPage& page) {
    model_->setPage(page);
    rowHeights_.clear();
    for (int row = 0; row < model_->rowCount(); ++row) {
        const QSize picture = model_->pictureSize(row);
        // With pic_ 1500 and an 800 x 600 picture, the row is 1125 twips high; rows without a
        // picture size get 300.
        const int height = pictureRowHeight(pic_, picture.width(), picture.height());
        rowHeights_.append(height > 0 ? height : defaultRowHeight);
    }
    applyRowHeights();
}

void ProductGrid::setAllTicked(bool ticked) {
    model_->setAllTicked(ticked);
    header_->setTicked(ticked);
}

void ProductGrid::zoom(bool zoomIn) {
    // Column 1 exists only when there are at least two columns.
    if (model_->columnCount() < 2) return;
    pic_ = zoomTwips(pic_, zoomIn);
    // The column resize is not passed on to the rows, since the rows are zoomed directly below by
    // the same factor.
    sizing_ = true;
    setColumnTwips(1, pic_);
    sizing_ = false;
    for (int& height : rowHeights_)
        height = zoomTwips(height, zoomIn);
    applyRowHeights();
}

void ProductGrid::resizePictureColumn(int widthTwips) {
    // Not guarded by sizing_, so the rows are rescaled just as after a drag.
    setColumnTwips(1, widthTwips);
}

void ProductGrid::clickCell(int row, int column) {
    if (row < 0 || row >= model_->rowCount()) return;
    const int fields = int(model_->columnIds().size());
    if (column == 0) {
        // Column 0 only toggles the tick and never opens the product.
        model_->setTicked(row, !model_->isTicked(row));
        return;
    }
    const QString text = model_->cellText(row, column);
    // An empty address cell, or a failure cell without the exact failure text, falls through to
    // editing the product.
    if (column == fields - 1 && !text.isEmpty())
        Q_EMIT addressClicked(text);
    else if (column == fields - 3 && text == QString::fromUtf16(failureText))
        Q_EMIT failureClicked();
    else
        Q_EMIT editRequested(model_->row(row).id);
}

void ProductGrid::applyRowHeights() {
    for (int row = 0; row < rowHeights_.size(); ++row)
        setRowHeight(row, twipsToPixels(rowHeights_.at(row)));
}

void ProductGrid::setColumnTwips(int column, int twips) {
    setColumnWidth(column, twipsToPixels(twips));
}

void ProductGrid::sectionResized(int logicalIndex, int oldSize, int newSize) {
    Q_UNUSED(oldSize);
    // Resizes made by the grid itself, resizes of other columns, and resizes with no configured
    // columns are ignored.
    if (sizing_ || logicalIndex != 1 || model_->columnIds().isEmpty()) return;
    // Rows follow the picture column so that pictures keep their proportions.
    const int newWidth = int(pixelsToTwips(newSize) + 0.5);
    for (int& height : rowHeights_)
        height = rescaledRowHeight(height, newWidth, pic_);
    // Updated after the loop, because the rescale needs the old width.
    pic_ = newWidth;
    applyRowHeights();
}

} // namespace velmora
