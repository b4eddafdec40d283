/*
 * Lays out the search bar, the function bar and the grid in one column and routes their signals.
 * Searches and page changes update the ProductList or the session and then call loadData, which
 * resets the grid's columns, reads the page and passes the page figures to the function bar before
 * filling the grid. Function bar captions are matched as text: some act on the selection and grid
 * here, the rest are passed on as signals.
 */
#include "productlist/gui/productlistwidget.h"

#include "common/interaction.h"
#include "productlist/gui/functionbar.h"
#include "productlist/gui/productgrid.h"
#include "productlist/gui/searchbar.h"
#include "startup/session.h"

#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace velmora {

// grid_ is built with a reference to products_, which works because products_ is declared, and so
// constructed, before grid_.
ProductListWidget::ProductListWidget(Session& session, QWidget* parent)
    : QWidget(parent), session_(session), products_(session), search_(new SearchBar(session, this)),
      functions_(new FunctionBar(this)), grid_(new ProductGrid(products_, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(search_);
    layout->addWidget(functions_);
    // Stretch factor 1 gives the grid all the spare height; the two bars keep their own size.
    layout->addWidget(grid_, 1);

    connect(search_, &SearchBar::searchClick, this, &ProductListWidget::searchClick);
    connect(functions_, &FunctionBar::changePage, this, &ProductListWidget::changePage);
    connect(functions_, &FunctionBar::clickFunc, this, &ProductListWidget::clickFunc);
    connect(grid_, &ProductGrid::editRequested, this, &ProductListWidget::editRequested);
    connect(grid_, &ProductGrid::failureClicked, this, &ProductListWidget::loginRequested);
    connect(grid_, &ProductGrid::addressClicked, this, [this](const QString& address) {
        // Without an interaction object in the session the address click is ignored.
        if (session_.interaction != nullptr) session_.interaction->openExternal(address);
    });
}

void ProductListWidget::setGrid() {
    grid_->setGrid();
}

void ProductListWidget::loadData() {
    // The columns are reset from the current configuration and the old rows dropped before the new
    // page is read.
    setGrid();
    const GridPage page = products_.loadPage();
    // The function bar gets the page count, the product total and the current page from the page
    // just read.
    functions_->initPage(page.pages.count, page.pages.products, page.pages.current);
    grid_->setPage(page);
    Q_EMIT pageLoaded();
}

void ProductListWidget::refreshBasedic() {
    products_.refreshBasedic();
    // The search bar is set up again after the refresh, from the session's category cache.
    search_->init(session_.cateCache);
}

void ProductListWidget::searchClick(const QString& fragment, const QString& group, const QString& checkStatus,
                                    const QString& uploadStatus, const QString& category) {
    products_.search(fragment, group, checkStatus, uploadStatus, category);
    // The search terms are stored in products_ first, so loadData reads the page of the new
    // result.
    loadData();
}

void ProductListWidget::changePage(int page) {
    // The page number goes into the session, where loadData's page read picks it up.
    session_.curPage = page;
    loadData();
}

void ProductListWidget::clickFunc(const QString& caption) {
    if (caption == u"新增产品"_s) {
        Q_EMIT newProductRequested();
    } else if (caption == u"删除产品"_s) {
        // The grid is reloaded only when deleteTicked reports success.
        if (products_.deleteTicked()) loadData();
    } else if (caption == u"选择全部"_s) {
        // The selection is changed first, then setAllTicked writes the page's rows and repaints
        // the tick column; an unknown caption does nothing.
        products_.selectAll();
        grid_->setAllTicked(true);
    } else if (caption == u"取消选择"_s) {
        products_.clearSelection();
        grid_->setAllTicked(false);
    } else if (caption == u"放大图片"_s) {
        grid_->zoom(true);
    } else if (caption == u"缩小图片"_s) {
        grid_->zoom(false);
    } else if (caption == u"导出产品"_s) {
        Q_EMIT exportRequested();
    } else if (caption == u"导入产品"_s) {
        Q_EMIT importRequested();
    }
}

} // namespace velmora
