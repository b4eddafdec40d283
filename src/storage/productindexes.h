#pragma once

#include "storage/database.h"

namespace velmora {

class Progress;

// Makes an account's product file ready for the grid: the indexes its
// searches and drop-downs use, created when missing (files made before them
// get them on their first open, shown on progress when given), and a page
// cache large enough to keep the narrow indexes in memory between searches.
// False when an index could not be made (a read-only file): every search
// still works, only slower.
bool prepareProductFile(Database& db, Progress* progress = nullptr);

} // namespace velmora
