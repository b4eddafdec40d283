#pragma once

#include "storage/database.h"
#include "storage/productfilter.h"

namespace velmora {

// Whether a search is answered by scanning the title index rather than by
// seeking an index: a title fragment (it may match anywhere in the title) or
// more than one drop-down.
bool scansTitleIndex(const ProductFilter& filter);

// One page of the grid: the products of the page (from 1), newest first (the
// twin view's in its groups), and the number of all products the filter lets
// through.
struct ProductPage {
    qint64 products = 0;
    RecordSet rows;
};
ProductPage readProductPage(Database& db, const ProductFilter& filter, qint64 page, int pageSize);

} // namespace velmora
