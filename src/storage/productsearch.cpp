#include "storage/productsearch.h"

#include "storage/queries.h"
#include "storage/twinview.h"

namespace velmora {

bool scansTitleIndex(const ProductFilter& filter) {
    const int dropDowns = int(!filter.group.isEmpty()) + int(!filter.checkStatus.isEmpty()) +
                          int(!filter.uploadStatus.isEmpty()) + int(!filter.category.isEmpty());
    return !filter.title.isEmpty() || dropDowns > 1;
}

ProductPage readProductPage(Database& db, const ProductFilter& filter, qint64 page, int pageSize) {
    ProductPage result;
    if (filter.twinsOnly) {
        result.products = countTwinView(db);
        if (result.products > 0) result.rows = twinViewPage(db, page, pageSize);
        return result;
    }
    if (!scansTitleIndex(filter)) {
        // Counted and paged on an index each statement can seek.
        result.products = countProducts(db, filter);
        if (result.products > 0) result.rows = productPage(db, filter, page, pageSize);
        return result;
    }
    // Each statement would scan the index again: its ids are read once, for
    // the count and the page alike.
    const QList<qint64> ids = productIds(db, filter);
    result.products = ids.size();
    const qint64 pages = (result.products + pageSize - 1) / pageSize;
    if (page > pages) return result;
    const qsizetype first = qsizetype(qMax<qint64>(page, 1) - 1) * pageSize;
    result.rows = productsByIds(db, ids.mid(first, pageSize));
    return result;
}

} // namespace velmora
