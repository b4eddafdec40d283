#pragma once

#include "productlist/productlist.h"

#include <QWidget>

namespace velmora {

class FunctionBar;
class ProductGrid;
class SearchBar;
class Session;

// The main window's product list: the search bar, the function bar and the
// grid of one page of products. Commands that belong to other windows (the
// editor, export, import, the back-office login) are handed on by signals.
class ProductListWidget : public QWidget {
    Q_OBJECT

public:
    explicit ProductListWidget(Session& session, QWidget* parent = nullptr);

    // Clears the grid, sets up its columns and shows the page curPage of the
    // products matching the search.
    void loadData();
    // Sets up the grid's columns (no rows).
    void setGrid();
    // Rebuilds the option lists and category caches, sets the search bar up
    // again and returns to page 1 (the grid is reloaded by loadData).
    void refreshBasedic();

    ProductList& productList() { return products_; }
    ProductGrid* grid() const { return grid_; }
    SearchBar* searchBar() const { return search_; }
    FunctionBar* functionBar() const { return functions_; }

    // The reactions to the two bars.
    void searchClick(const QString& fragment, const QString& group, const QString& checkStatus,
                     const QString& uploadStatus, const QString& category);
    void changePage(int page);
    void clickFunc(const QString& caption);

Q_SIGNALS:
    // The grid shows a page read anew (after a search, a page change, a reload).
    void pageLoaded();
    // The editor is to show the product with this id.
    void editRequested(qint64 id);
    // The editor is to open empty for a new product.
    void newProductRequested();
    void exportRequested();
    void importRequested();
    // A failure reason was clicked: the back office is to be opened after logging in.
    void loginRequested();

private:
    Session& session_;
    ProductList products_;
    SearchBar* search_;
    FunctionBar* functions_;
    ProductGrid* grid_;
};

} // namespace velmora
