#pragma once

#include "storage/database.h"

namespace velmora {

class Progress;

// Makes an account's product file ready for the grid: the indexes its
// searches and drop-downs use and the kept count of its products (table
// prod_count), created when missing (files made before them get them on
// their first open), and a page cache large enough to keep the narrow
// indexes in memory between searches. False when one could not be made (a
// read-only file): every search still works, only slower.
bool prepareProductFile(Database& db);
// The same on the progress: missing indexes are made on a second connection
// to the file (opened with the password) while the progress shows.
bool prepareProductFile(Database& db, const QString& password, Progress& progress);

} // namespace velmora
