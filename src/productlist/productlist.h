#pragma once

#include "common/json.h"
#include "productlist/celltext.h"
#include "pricing/productcost.h"
#include "productlist/paging.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace velmora {

class Session;

// One product row as the grid shows it.
struct GridRow {
    qint64 id = 0;
    Dict record;
    QStringList cells;   // one text per grid column (after the tick column)
    QString picturePath; // full path of the picture to show; empty for none
};

// One page of the product grid.
struct GridPage {
    PageState pages;
    QList<GridRow> rows;
};

// The product list's work on the session, without any window: the grid's
// columns and page, the ticked products, deletion and the reference caches.
class ProductList {
public:
    explicit ProductList(Session& session);

    // Field ids of the grid's columns in order (the picture first, the id
    // last); "cost" and "profit" follow the price.
    QStringList columnIds() const;
    QString columnCaption(const QString& fieldId) const;
    int columnWidth(const QString& fieldId) const; // twips

    // Reads the page curPage of the products matching whereSql, newest first.
    GridPage loadPage() const;
    GridCaches caches() const;
    // The rows as costing reads them (their price tables and category paths).
    QList<CostedProduct> costedProducts(const QList<GridRow>& rows) const;
    // The main picture's file, skin/nopic.jpg when that file is missing,
    // empty when the product has no pictures.
    QString picturePath(const Dict& record) const;

    bool isTicked(qint64 id) const;
    void setTicked(qint64 id, bool ticked);
    int tickedCount() const;
    // Ticks every product matching the search, on every page.
    void selectAll();
    void clearSelection();

    // Asks, deletes the ticked products and reports the count. True when
    // products were deleted (the grid then reloads).
    bool deleteTicked();

    // A new search: back to page 1 with nothing ticked.
    void search(const QString& fragment, const QString& group, const QString& checkStatus,
                const QString& uploadStatus, const QString& category);

    // Shows only products that look like one another (same source item, or
    // same title and main picture), group by group, from page 1 with nothing
    // ticked; a new search shows all again. Tells the seller when there are
    // none (the grid is left as it was) and returns false then. The groups
    // shown go to *groups when given.
    bool showTwins(QList<QList<qint64>>* groups = nullptr);

    // Rebuilds the option lists and the category caches and returns to page 1.
    void refreshBasedic();

private:
    Session& session_;
};

} // namespace velmora
