/*
 * Presents one page of products as a table backed by the shared ProductList: setGrid takes the
 * column ids from it, setPage copies the page's rows and loads one picture per row, and the view
 * reads everything back through data and headerData. Column 0 holds only the tick state, which is
 * never cached here but read from and written to ProductList by the row's product id. Columns from
 * 1 on map to columns_ at column - 1. Each change goes through a model reset, or a dataChanged on
 * column 0, so attached views repaint.
 */
#include "productlist/gui/productgridmodel.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QFontDatabase>

using namespace Qt::StringLiterals;

namespace velmora {

ProductGridModel::ProductGridModel(ProductList& products, QObject* parent)
    : QAbstractTableModel(parent), products_(products) {}

// Rows and pictures are cleared together, so pictures_ stays index-aligned with rows_ (both empty)
// until the next setPage.
void ProductGridModel::setGrid() {
    beginResetModel();
    columns_ = products_.columnIds();
    rows_.clear();
    pictures_.clear();
    endResetModel();
}

void ProductGridModel::setPage(const GridPage& page) {
    beginResetModel();
    rows_ = page.rows;
    pictures_.clear();
    // Exactly one picture is appended per row, null when the path is empty or loading fails, so
    // pictures_.at(row) is valid for every row that data and pictureSize accept.
    for (const GridRow& gridRow : rows_) {
        QPixmap picture;
        // A file that cannot be loaded leaves the cell without a picture.
        if (!gridRow.picturePath.isEmpty()) picture.load(gridRow.picturePath);
        pictures_.append(picture);
    }
    endResetModel();
}

int ProductGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int ProductGridModel::columnCount(const QModelIndex& parent) const {
    // One extra column for the ticks: three configured fields give four columns.
    return parent.isValid() ? 0 : int(columns_.size()) + 1;
}

QString ProductGridModel::cellText(int row, int column) const {
    // column is a model column, and the cell list skips the tick column, so column 1 reads
    // cells[0]; value gives an empty string when a row has fewer cells than there are columns.
    if (row < 0 || row >= rows_.size() || column < 1 || column > columns_.size()) return {};
    return rows_.at(row).cells.value(column - 1);
}

QSize ProductGridModel::pictureSize(int row) const {
    if (row < 0 || row >= pictures_.size() || pictures_.at(row).isNull()) return {};
    return pictures_.at(row).size();
}

QVariant ProductGridModel::data(const QModelIndex& index, int role) const {
    // Only the upper bound is checked, since a valid index never has a negative row.
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const int column = index.column();
    if (column == 0) {
        if (role == Qt::CheckStateRole) return isTicked(index.row()) ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    const QString& fieldId = columns_.at(column - 1);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {
        QString text = cellText(index.row(), column);
        // Each CRLF pair becomes a single newline, so a stored "a\r\nb" shows as two lines without
        // a stray carriage return, in the cell and in its tool tip alike.
        return text.replace(u"\r\n"_s, u"\n"_s);
    }
    case PictureRole:
        // Only column 1, the first configured field, offers a picture, and only for a row whose
        // picture loaded.
        if (column == 1 && !pictures_.at(index.row()).isNull()) return pictures_.at(index.row());
        return {};
    case FieldRole:
        return fieldId;
    case Qt::ForegroundRole:
        if (fieldId == u"url"_s) return QBrush(QColor(0, 0, 255));
        return {};
    case Qt::FontRole:
        if (fieldId == u"url"_s) {
            QFont font;
            font.setUnderline(true);
            return font;
        }
        // The price lines are padded into columns, which only a fixed-pitch font keeps.
        if (fieldId == u"price"_s) return QFontDatabase::systemFont(QFontDatabase::FixedFont);
        return {};
    case Qt::TextAlignmentRole:
        // Every field column is left-aligned and vertically centred, whatever its content.
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}

QVariant ProductGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers, other roles and section 0 (the tick column) go to the base class; section
    // 2 shows the caption of columns_[1].
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 1 || section > columns_.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    return products_.columnCaption(columns_.at(section - 1));
}

Qt::ItemFlags ProductGridModel::flags(const QModelIndex& index) const {
    // Cells are never edited in place; a click opens the product instead.
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

bool ProductGridModel::isTicked(int row) const {
    // The state is looked up by product id, so a ticked product still shows ticked when its page
    // is loaded again after a page change.
    return row >= 0 && row < rows_.size() && products_.isTicked(rows_.at(row).id);
}

void ProductGridModel::setTicked(int row, bool ticked) {
    if (row < 0 || row >= rows_.size()) return;
    products_.setTicked(rows_.at(row).id, ticked);
    // Only the tick cell of this row is announced, and only for the check-state role.
    const QModelIndex cell = index(row, 0);
    Q_EMIT dataChanged(cell, cell, {Qt::CheckStateRole});
}

void ProductGridModel::setAllTicked(bool ticked) {
    for (const GridRow& gridRow : rows_)
        products_.setTicked(gridRow.id, ticked);
    // Each row's id is written first, then one dataChanged covers the whole tick column rather
    // than one signal per row.
    refreshTicks();
}

void ProductGridModel::refreshTicks() {
    // On an empty page index(-1, 0) would be invalid, so nothing is emitted.
    if (rows_.isEmpty()) return;
    Q_EMIT dataChanged(index(0, 0), index(int(rows_.size()) - 1, 0), {Qt::CheckStateRole});
}

} // namespace velmora
