#pragma once

#include <QString>
#include <QStringList>

namespace velmora {

// A row that records are read from: the current row of a table query or a
// row of a CSV file, with its column names in column order.
class RecordSource {
public:
    virtual ~RecordSource() = default;
    virtual const QStringList& fieldNames() const = 0;
    // The value of the i-th column as text; null and missing read as empty.
    virtual QString fieldText(int i) const = 0;
};

// A row that records are written to, column by column: a table row or a new
// row of a CSV file.
class RecordTarget {
public:
    virtual ~RecordTarget() = default;
    // False when there is no column of that name.
    virtual bool set(const QString& column, const QString& text) = 0;
};

} // namespace velmora
