#pragma once

#include "productlist/productlist.h"

#include <QList>
#include <QTableView>

namespace velmora {

class ProductGridModel;
class TickHeader;

// The product grid: tick boxes, pictures stretched into column 1 with rows
// as high as the pictures' proportions ask, and clicks that open a product,
// its source address or its failure reason. Sizes are kept in twips.
class ProductGrid : public QTableView {
    Q_OBJECT

public:
    // Width of the tick column, height of the header and of a row without picture (twips).
    static constexpr int tickColumnWidth = 230;
    static constexpr int headerHeight = 300;
    static constexpr int defaultRowHeight = 300;
    // The text of a failure cell that leads to the back office.
    static constexpr auto failureText = u"点击查看失败原因";

    explicit ProductGrid(ProductList& products, QWidget* parent = nullptr);

    ProductGridModel* gridModel() const { return model_; }
    TickHeader* tickHeader() const { return header_; }

    // Sets up the columns from the configuration, with no rows and the header box unticked.
    void setGrid();
    void setPage(const GridPage& page);

    // Ticks or unticks every row of the page and the header box.
    void setAllTicked(bool ticked);

    // One zoom step of the picture column and every row.
    void zoom(bool zoomIn);

    // Sizes in twips as the grid keeps them.
    int pictureColumnWidth() const { return pic_; }
    int rowHeightTwips(int row) const { return rowHeights_.value(row); }
    // Sets column 1 as the person would by dragging its edge.
    void resizePictureColumn(int widthTwips);

    // A click into a cell, as the person makes it.
    void clickCell(int row, int column);

Q_SIGNALS:
    void editRequested(qint64 id);
    void addressClicked(const QString& address);
    void failureClicked();

private:
    void applyRowHeights();
    void setColumnTwips(int column, int twips);
    void sectionResized(int logicalIndex, int oldSize, int newSize);

    ProductList& products_;
    ProductGridModel* model_;
    TickHeader* header_;
    int pic_ = 0;
    QList<int> rowHeights_;
    bool sizing_ = false;
};

} // namespace velmora
