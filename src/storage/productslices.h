#pragma once

#include "storage/database.h"

#include <QList>

#include <functional>

namespace velmora {

// Products read at a time by the commands that go through every ticked product.
inline constexpr qsizetype productsPerSlice = 200;

// Reads the products with these ids, newest first and each once, a slice at
// a time, and hands each slice to visit, so that memory stays flat whatever
// the number of ids. Stops early when visit returns false.
void readProductSlices(Database& db, const QList<qint64>& ids, const std::function<bool(RecordSet&)>& visit);

} // namespace velmora
