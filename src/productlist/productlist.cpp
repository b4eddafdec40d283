/*
 * ProductList answers the product grid from the shared Session, with no window of its own. Column
 * ids, captions and widths come from the settings document and the field definitions, with two
 * computed columns placed after "price". loadPage reads one page through session whereSql and
 * curPage, formats every cell with the session caches, then fills the cost and profit cells with a
 * single lookup for the whole page. Ticks live in the session's selIdDic. search, showTwins and
 * refreshBasedic move back to page 1 and change what the next loadPage shows, so callers reload
 * the grid afterwards.
 */
#include "productlist/productlist.h"

#include "backoffice/category.h"
#include "backoffice/twins.h"
#include "common/interaction.h"
#include "startup/optionlists.h"
#include "startup/session.h"
#include "storage/files.h"
#include "storage/productsearch.h"
#include "storage/queries.h"
#include "storage/records.h"
#include "storage/twinview.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace velmora {

namespace {

// Columns the grid computes beside the price: the kept cost and the profit.
const QString costColumn = u"cost"_s;
// These ids cannot be keys of the settings dictionary, so columnCaption and columnWidth test for
// them before they consult the session.
const QString profitColumn = u"profit"_s;
constexpr int costColumnTwips = 1000;

} // namespace

ProductList::ProductList(Session& session) : session_(session) {}

// The order follows the keys of the settings "b" dictionary. For keys pic, name, price, id the
// result is pic, name, price, cost, profit, id.
QStringList ProductList::columnIds() const {
    QStringList ids;
    for (const QString& key : session_.settingsDoc.value(u"b"_s).toDict().keys()) {
        ids.append(key);
        if (key == u"price"_s) ids << costColumn << profitColumn;
    }
    return ids;
}

QString ProductList::columnCaption(const QString& fieldId) const {
    if (fieldId == costColumn) return u"成本"_s;
    if (fieldId == profitColumn) return u"利润"_s;
    return session_.fieldDefs.value(fieldId).toDict().text(u"c"_s);
}

int ProductList::columnWidth(const QString& fieldId) const {
    if (fieldId == costColumn || fieldId == profitColumn) return costColumnTwips;
    return session_.settingsDoc.value(u"b"_s).toDict().value(fieldId).toInt();
}

GridCaches ProductList::caches() const {
    return GridCaches{session_.basecache, session_.cateCache, session_.attrnamecache,
                      session_.attrvaluecache};
}

// Pictures are looked up in the current account's folder, so switching accounts changes the path
// for the same record.
QString ProductList::picturePath(const Dict& record) const {
    const QString name = mainPictureName(record);
    if (name.isEmpty()) return {};
    const QString path = session_.path(u"image/"_s + session_.curAccount + u'/' + name);
    if (QFileInfo(path).isFile()) return path;
    return session_.path(u"skin/nopic.jpg"_s);
}

// When no product matches, the page holds only its paging state and no rows.
GridPage ProductList::loadPage() const {
    GridPage page;
    ProductPage found = readProductPage(session_.prodConn, session_.whereSql, session_.curPage, productsPerPage);
    const int products = int(found.products);
    RecordSet& rs = found.rows;
    page.pages = PageState{session_.curPage, pageCount(products), products};
    if (products == 0) return page;

    const QStringList columns = columnIds();
    const GridCaches lookups = caches();
    // The reader may return more rows than fit on a page, so the loop stops at productsPerPage.
    for (; !rs.atEnd() && page.rows.size() < productsPerPage; rs.next()) {
        GridRow row;
        row.record = readRecord(rs);
        row.id = rs.number(u"id"_s);
        for (const QString& fieldId : columns)
            row.cells.append(cellText(fieldId, row.record, lookups));
        // A missing picture falls back to a file check for each row, so paths are resolved only
        // when the grid's first column shows pictures.
        if (columns.value(0) == u"pic"_s) row.picturePath = picturePath(row.record);
        page.rows.append(std::move(row));
    }
    // cellText has already filled these cells, and the loop below overwrites them. Costs are read
    // in one query for the page rather than one per row.
    const qsizetype costAt = columns.indexOf(costColumn);
    const qsizetype profitAt = columns.indexOf(profitColumn);
    if (costAt >= 0 || profitAt >= 0) {
        const QHash<qint64, ProductCost> costs = productCosts(session_.prodConn, costedProducts(page.rows));
        for (GridRow& row : page.rows) {
            const auto cost = costs.constFind(row.id);
            // A product with no kept cost passes nullopt, and costCell and profitCell decide what
            // such a cell shows.
            const std::optional<ProductCost> known = cost == costs.cend() ? std::nullopt : std::optional(*cost);
            if (costAt >= 0) row.cells[costAt] = costCell(known);
            if (profitAt >= 0) row.cells[profitAt] = profitCell(known);
        }
    }
    return page;
}

// The category path is taken from cateCache by the trimmed "cate" value, so stray spaces around it
// still find the cached path.
QList<CostedProduct> ProductList::costedProducts(const QList<GridRow>& rows) const {
    QList<CostedProduct> products;
    for (const GridRow& row : rows)
        products.append(CostedProduct{row.id, row.record.text(u"price"_s),
                                      session_.cateCache.text(row.record.text(u"cate"_s).trimmed())});
    return products;
}

bool ProductList::isTicked(qint64 id) const {
    return session_.selIdDic.contains(id);
}

void ProductList::setTicked(qint64 id, bool ticked) {
    if (ticked)
        session_.selIdDic.tick(id);
    else
        session_.selIdDic.untick(id);
}

int ProductList::tickedCount() const {
    return int(session_.selIdDic.count());
}

// Every id matching the current filter is ticked, not only the rows on this page.
void ProductList::selectAll() {
    session_.selIdDic.tickAll(productIds(session_.prodConn, session_.whereSql));
}

void ProductList::clearSelection() {
    session_.selIdDic.clear();
}

bool ProductList::deleteTicked() {
    Interaction& ui = *session_.interaction;
    const int count = tickedCount();
    if (count == 0) {
        ui.message(u"请选择要删除的产品"_s);
        return false;
    }
    const QString countText = QString::number(count);
    if (ui.question(u"确定要删除所选的"_s + countText + u"个产品吗？"_s, Interaction::Buttons::OkCancel) !=
        Interaction::Answer::Ok)
        return false;
    // The ticks are cleared only after a successful delete, so after a failure the same products
    // stay ticked for another try.
    const QList<qint64> ids = session_.selIdDic.ids();
    // A failed statement deleted nothing; it is told, never reported as a success.
    QString failure;
    if (!deleteProducts(session_.prodConn, ids, &failure)) {
        ui.message(failure);
        return false;
    }
    ui.message(u"成功删除"_s + countText + u"个产品"_s);
    session_.selIdDic.clear();
    return true;
}

void ProductList::search(const QString& fragment, const QString& group, const QString& checkStatus,
                         const QString& uploadStatus, const QString& category) {
    session_.curPage = 1;
    session_.whereSql = ProductFilter::fromSearch(fragment, group, checkStatus, uploadStatus, category);
    session_.selIdDic.clear();
}

bool ProductList::showTwins(QList<QList<qint64>>* shown) {
    Interaction& ui = *session_.interaction;
    bool read = false;
    const QList<QList<qint64>> groups = twinGroups(session_.prodConn, &read);
    // The twin view is written before the filter changes. On any read or write failure the page,
    // filter and ticks stay as they were.
    if (!read || (!groups.isEmpty() && !setTwinView(session_.prodConn, groups))) {
        ui.message(databaseReadFailure(session_.prodConn));
        return false;
    }
    if (groups.isEmpty()) {
        ui.message(u"没有发现重复的产品。"_s);
        return false;
    }
    session_.curPage = 1;
    session_.whereSql = ProductFilter();
    session_.whereSql.twinsOnly = true;
    session_.selIdDic.clear();
    if (shown) *shown = groups;
    return true;
}

// The attribute and category caches are emptied before buildCateCaches refills them, so entries
// from the earlier data cannot survive the rebuild.
void ProductList::refreshBasedic() {
    session_.basecache = loadOptionLists(session_);
    session_.attrnamecache = Dict();
    session_.attrvaluecache = Dict();
    session_.cateCache = Dict();
    buildCateCaches(session_.prodConn, session_.dataConn, session_.cateCache, session_.attrnamecache,
                    session_.attrvaluecache);
    session_.curPage = 1;
}

} // namespace velmora
