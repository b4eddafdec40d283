#pragma once

#include <QString>

#include <functional>

namespace velmora {

struct CommandContext;

struct ImportResult {
    int rows = 0;        // data rows in the file, readable or not
    int imported = 0;    // products added or updated
    int skipped = 0;     // rows left out: unreadable, a field too long, no title, a failed save
    int unsafeNames = 0; // picture names that were not bare file names and were not copied
    bool done = false;   // the file was read as a product file
    QString message;     // the text shown at the end (empty when cancelled)
};

// The import command: the person chooses an exported product.csv; its rows
// become products of the current account. A row exported from this program
// and this account replaces the product it came from; others are added.
ImportResult importProducts(CommandContext& cx);

// Told after each group of rows is committed: the rows of the file handled
// so far (saved or skipped for good) and the rows there are.
using ImportCommitted = std::function<void(int rowsDone, int rowsTotal)>;

// The same for a given file (the command line). Its folder is the import
// folder; the pictures are read from its "image" subfolder.
ImportResult importProductsFrom(CommandContext& cx, const QString& csvPath,
                                const ImportCommitted& committed = {});

} // namespace velmora
