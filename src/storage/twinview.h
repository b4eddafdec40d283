#pragma once

#include "storage/records.h"

#include <QList>

namespace velmora {

class Database;

// The grid's view of products that look like one another: a temporary table
// of the product file's connection holding groups of ids in the order they
// are shown. It lasts as long as the connection (an account switch ends it).

// Replaces the view with these groups; false when the table could not be
// written (the view is then empty).
bool setTwinView(Database& prod, const QList<QList<qint64>>& groups);

// The number of products of the view that still exist.
qint64 countTwinView(Database& prod);

// One page (from 1) of the view's products, group by group.
RecordSet twinViewPage(Database& prod, qint64 page, int pageSize);

} // namespace velmora
