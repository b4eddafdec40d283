#pragma once

#include "productlist/productlist.h"

#include <QAbstractTableModel>
#include <QPixmap>
#include <QStringList>

namespace velmora {

// The rows of one grid page: column 0 the tick boxes, then one column per
// configured field. Ticks go straight into the session's selection.
class ProductGridModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // Role of a picture column cell: the QPixmap to draw stretched into it.
    static constexpr int PictureRole = Qt::UserRole + 1;
    // Role of every cell: the field id of its column.
    static constexpr int FieldRole = Qt::UserRole + 2;

    explicit ProductGridModel(ProductList& products, QObject* parent = nullptr);

    // Sets up the columns from the configuration and empties the rows.
    void setGrid();
    // Shows a page (its pictures loaded from the local files).
    void setPage(const GridPage& page);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const QStringList& columnIds() const { return columns_; }
    const GridRow& row(int row) const { return rows_.at(row); }
    // Size of the row's picture in pixels; empty when the row has none.
    QSize pictureSize(int row) const;
    QString cellText(int row, int column) const;

    bool isTicked(int row) const;
    void setTicked(int row, bool ticked);
    // Every row of the page to the same state.
    void setAllTicked(bool ticked);
    // Re-reads the tick state of every row from the selection.
    void refreshTicks();

private:
    ProductList& products_;
    QStringList columns_;
    QList<GridRow> rows_;
    QList<QPixmap> pictures_;
};

} // namespace velmora
