#pragma once

#include "storage/csv.h"
#include "storage/recordsource.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace velmora {

// The column names schema.ini gives a file ("Col<n>=<name> <type>"), in
// column order; empty when the file has no section or no columns. The
// second value tells whether the first row holds titles.
struct CsvLayout {
    QStringList columns;
    QList<int> widths; // per column; 0 when the column has no width
    bool header = false;
};
CsvLayout readCsvLayout(const QString& schemaText, const QString& fileName);

// One CSV file of a folder read as a table: its columns are named by the
// folder's schema.ini ("[product.csv]", "Col1=name1 Char width 128", …), and
// with "ColNameHeader=true" its first row is titles, not data. Rows are
// walked like a query's; new rows are collected and appended in one write.
class CsvTable : public RecordSource {
public:
    // Reads the file's layout from schema.ini and its rows. False when the
    // layout names no column or the file cannot be read.
    bool open(const QString& folder, const QString& fileName, csv::Limits limits = {});
    // Reads a file with a layout given by the caller (the program's own, so
    // that a file chosen from outside is read with the expected columns).
    bool open(const QString& path, const CsvLayout& layout, csv::Limits limits = {});

    const QStringList& columns() const { return columns_; }
    // The declared width of each column ("Char width 128"); 0 for columns
    // without one (memo).
    const QList<int>& widths() const { return widths_; }
    // The title row, when the layout says the file has one.
    const QStringList& titles() const { return titles_; }
    qsizetype count() const { return rows_.size(); }
    // Rows left out as unreadable (beyond the limits, an unclosed quote).
    int skippedRows() const { return skipped_; }
    bool atEnd() const { return current_ >= rows_.size(); }
    void next() { ++current_; }
    // Back to the first row, for a second walk.
    void rewind() { current_ = 0; }

    // The current row, by the layout's columns; a row shorter than the
    // layout reads empty text for the missing columns.
    const QStringList& fieldNames() const override { return columns_; }
    QString fieldText(int i) const override;

    // Collects a new row; written by save().
    void append(const QStringList& fields) { added_.append(fields); }
    // Appends the collected rows to the file, after a line break when the
    // file does not end in one. When that fails the file is cut back to what
    // it held before (no torn row), and *failure, when given, says why.
    bool save(QString* failure = nullptr);

private:
    QString path_;
    QStringList columns_;
    QList<int> widths_;
    QStringList titles_;
    QList<QStringList> rows_;
    QList<QStringList> added_;
    qsizetype current_ = 0;
    int skipped_ = 0;
};

// A new row of a CSV table being filled column by column.
class CsvRecordRow : public RecordTarget {
public:
    explicit CsvRecordRow(const QStringList& columns) : columns_(columns), fields_(columns.size()) {}
    bool set(const QString& column, const QString& text) override;
    const QStringList& fields() const { return fields_; }

private:
    QStringList columns_;
    QStringList fields_;
};

} // namespace velmora
