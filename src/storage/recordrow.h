#pragma once

#include "storage/database.h"
#include "storage/recordsource.h"

#include <QString>

#include <utility>
#include <vector>

namespace velmora {

// A row of one table being added or changed: columns are set by name and the
// row is written back in one statement. A row is either new (added on write)
// or an existing row addressed by its id.
class RecordRow : public RecordTarget {
public:
    // A new row of the table.
    RecordRow(Database& db, const QString& table);
    // The existing row with this id.
    RecordRow(Database& db, const QString& table, qint64 id);

    bool isNew() const { return id_ == 0; }
    qint64 id() const { return id_; }
    bool hasColumn(const QString& column) const;
    // Sets a column; false when the table has no such column. Yes/no columns
    // take "1", "true" or "-1" as yes and anything else as no.
    bool set(const QString& column, const QString& text) override;
    // The value set for a column in this row, or empty text.
    QString value(const QString& column) const;

    // Adds or updates the row. False when the database rejects it (a value
    // longer than its column, for example); nothing is written then. A new
    // row takes its id from the database.
    bool write();

private:
    int columnIndex(const QString& column) const;

    Database& db_;
    QString table_;
    qint64 id_ = 0;
    std::vector<Database::Column> columns_;
    std::vector<std::pair<int, QVariant>> values_; // column index -> value, in setting order
};

} // namespace velmora
