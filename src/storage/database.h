#pragma once

#include "storage/recordsource.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace velmora {

// A query result read in full, so that its row count is known before the
// caller walks it. Walked from the first row: while (!rs.atEnd()) { ...; rs.next(); }
class RecordSet : public RecordSource {
public:
    RecordSet() = default;

    // False when the statement failed; such a set has no rows.
    bool isValid() const { return valid_; }
    qsizetype count() const { return qsizetype(rows_.size()); }
    const QStringList& columns() const { return columns_; }
    int columnIndex(const QString& name) const;
    bool hasColumn(const QString& name) const { return columnIndex(name) >= 0; }

    bool atEnd() const { return current_ >= count(); }
    void next() { ++current_; }
    void moveTo(qsizetype row) { current_ = row; } // 0-based
    qsizetype position() const { return current_; }

    // Columns of the current row by name. A null or unknown column reads as
    // empty text; booleans read "1" or "0".
    QVariant value(const QString& column) const;
    QVariant value(int column) const;
    QString text(const QString& column) const;
    QString text(int column) const;
    bool isNull(const QString& column) const;
    qint64 number(const QString& column) const;

    const QStringList& fieldNames() const override { return columns_; }
    QString fieldText(int i) const override { return text(i); }

    // Texts of one column over all rows, in row order.
    QStringList columnTexts(const QString& column) const;

private:
    friend class Database;
    bool valid_ = false;
    QStringList columns_;
    std::vector<QVariantList> rows_;
    qsizetype current_ = 0;
};

// One open connection to an encrypted database file. Owns the handle and
// closes it when destroyed. Every statement takes its values as bound
// parameters; only table and column names taken from the schema are ever
// written into statement text.
class Database {
public:
    enum class OpenMode { Existing, Create };

    Database() = default;
    ~Database();
    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens the file with the password. The key is checked at once by reading
    // the schema, so a wrong password or a file that is no database is a
    // failed open. With OpenMode::Existing a missing file is not created, and
    // an empty (0-byte) file is refused as damaged: the engine would take it
    // for a new database and the next write would replace what was lost.
    bool open(const QString& path, const QString& password, OpenMode mode = OpenMode::Existing);
    void close();
    bool isOpen() const { return db_ != nullptr; }
    const QString& path() const { return path_; }
    sqlite3* handle() const { return db_; }
    // Why the last open or statement failed (never holds the key); empty
    // when the last statement succeeded.
    const QString& lastError() const { return lastError_; }

    // Whether the last failure came from a damaged file (or a wrong key,
    // which the engine cannot tell from damage) rather than from, say, a
    // busy file or a bad statement.
    bool lastErrorIsDamage() const { return damageError_; }
    // Whether the last failure was the file's rather than the statement's:
    // damaged, read-only, full or unreadable.
    bool lastErrorIsFileFault() const { return fileError_; }

    enum class Integrity { Sound, Damaged, Unchecked };
    // The engine's quick integrity check of the whole file. Unchecked when
    // the check could not run for another reason (the file is busy).
    Integrity checkIntegrity();

    // Runs one statement that returns no rows.
    bool exec(const QString& sql, const QVariantList& params = {});
    // Runs a script of statements without parameters (schema files).
    bool execScript(const QString& sql);
    RecordSet query(const QString& sql, const QVariantList& params = {});
    // The first column of every row as a whole number, for long lists of ids
    // that need no record per row. False (and no numbers) when it failed.
    bool queryNumbers(const QString& sql, const QVariantList& params, QList<qint64>& numbers);
    // Id given to the row of the last successful insert.
    qint64 lastInsertId() const;

    bool beginTransaction() { return exec(QStringLiteral("begin")); }
    bool commit() { return exec(QStringLiteral("commit")); }
    bool rollback() { return exec(QStringLiteral("rollback")); }

    // Declared columns of a table in schema order; empty for an unknown table.
    struct Column {
        QString name;
        QString type; // as declared, lower case
    };
    std::vector<Column> tableColumns(const QString& table);

private:
    bool fail(const QString& message, bool damage = false, bool fileFault = false);
    bool failFromEngine(sqlite3* db);
    // Prepared statements are kept per statement text for the connection's
    // life, so repeated statements are compiled once.
    sqlite3_stmt* prepare(const QString& sql);
    bool bind(sqlite3_stmt* stmt, const QVariantList& params);

    sqlite3* db_ = nullptr;
    QString path_;
    QString lastError_;
    bool damageError_ = false;
    bool fileError_ = false;
    std::map<QString, sqlite3_stmt*> statements_;
    std::map<QString, std::vector<Column>> columns_;
};

// The names of a statement's identifiers are written in double quotes.
QString quoteIdentifier(const QString& name);

} // namespace velmora
