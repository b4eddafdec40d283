#pragma once

#include "common/json.h"
#include "storage/database.h"
#include "storage/recordrow.h"
#include "storage/recordsource.h"

#include <QString>

namespace velmora {

// The keys of the two-key scrambling of exported product fields.
struct ExportKeys {
    QString first;
    QString second;
    QString suffix;
    // Reading a file written before cells were kept from looking like
    // formulas: its cells are taken as they stand.
    bool unguardedCells = false;
};

// Scrambled with the first export key, then with the second, then kept from
// looking like a spreadsheet formula (csv::formulaSafeCell); read back in the
// same order.
QString scrambleExported(const QString& text, const ExportKeys& keys);
QString descrambleExported(const QString& text, const ExportKeys& keys);

// The current row (of a table query or a CSV file) as a record: every column
// in column order -> its value as trimmed text (null gives empty text). With
// keys given, every value is read back from its exported, scrambled form.
Dict readRecord(const RecordSource& row, const ExportKeys* scrambled = nullptr);

// Sets the row's (a table's or a CSV file's) columns from the record, in the record's order, to the
// trimmed values (scrambled for export when keys are given). Stops with
// false at the first key the table has no column for; the caller then does
// not write the row.
bool writeRecord(RecordTarget& row, const Dict& record, const ExportKeys* scrambled = nullptr);

// Stores a collected or imported product in an account's product table.
// With the update flag and an id of an existing row that row is changed;
// with the flag and an id no row has, the product is added back under that
// id, so that no later row naming that id takes another product for it;
// otherwise a new row is added ("not known to the back office"). Every saved
// product is marked "not uploaded". A record without a title is not saved.
// Returns the id of the saved row, or 0 when nothing was saved.
qint64 saveProduct(Database& prod, const QString& id, const Dict& record, bool update);

} // namespace velmora
