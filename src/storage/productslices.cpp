/*
 * Reads products by id in slices of productsPerSlice rows.
 */
#include "storage/productslices.h"

#include "storage/queries.h"

#include <algorithm>

namespace velmora {

void readProductSlices(Database& db, const QList<qint64>& ids, const std::function<bool(RecordSet&)>& visit) {
    QList<qint64> order = ids;
    // Sorting descending puts equal ids side by side for unique, so {5,9,5} becomes {9,5,5}, then
    // {9,5}.
    std::sort(order.begin(), order.end(), std::greater<>());
    order.erase(std::unique(order.begin(), order.end()), order.end());
    for (qsizetype from = 0; from < order.size(); from += productsPerSlice) {
        RecordSet slice = productsByIds(db, order.mid(from, productsPerSlice));
        if (!visit(slice)) return;
    }
}

} // namespace velmora
