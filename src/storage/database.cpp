/*
 * Wraps an encrypted SQLite (SQLCipher) connection. Database::open sets the key, applies fixed
 * cipher settings and proves the key by reading the schema. prepare caches compiled statements by
 * their SQL text. exec, query and queryNumbers bind the parameters, step through the statement,
 * then reset the cached statement for its next use. Each failure goes through fail, which keeps
 * the message and whether it points at a damaged or unusable file; checkIntegrity reads this too.
 * Query results are copied whole into a RecordSet that the caller walks row by row. tableColumns
 * caches table_info results until a schema change clears them.
 */
#include "storage/database.h"

// The SQLCipher header declares sqlite3_key only when this is defined before the header is
// included.
#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include <QFileInfo>

namespace velmora {

namespace {

// Cipher settings written down instead of taken from the library's defaults,
// so that a later library version still reads the files. Pragmas a library
// version does not know are ignored by it.
const char* const cipherSettings = "PRAGMA cipher_page_size = 1024;"
                                   "PRAGMA kdf_iter = 64000;"
                                   "PRAGMA cipher_use_hmac = ON;"
                                   "PRAGMA cipher_hmac_algorithm = HMAC_SHA1;"
                                   "PRAGMA cipher_kdf_algorithm = PBKDF2_HMAC_SHA1;";

QString engineMessage(sqlite3* db) {
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
}

QVariant columnValue(sqlite3_stmt* stmt, int i) {
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(stmt, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, i));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, i)),
                                   sqlite3_column_bytes(stmt, i)));
    default:
        // Any other type is read as UTF-16 text, and half the byte count is the character count: 6
        // bytes for "abc" give 3.
        return QVariant(QString::fromUtf16(static_cast<const char16_t*>(sqlite3_column_text16(stmt, i)),
                                           sqlite3_column_bytes16(stmt, i) / 2));
    }
}

QString variantText(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return QString();
    switch (v.typeId()) {
    case QMetaType::LongLong:
        return QString::number(v.toLongLong());
    case QMetaType::Double:
        // Doubles keep 15 significant digits, so 0.1 stored as a double reads back as "0.1" and
        // not with the binary tail that more digits would show.
        return QString::number(v.toDouble(), 'g', 15);
    default:
        return v.toString();
    }
}

} // namespace

// ---- RecordSet ----

int RecordSet::columnIndex(const QString& name) const {
    for (int i = 0; i < columns_.size(); ++i) {
        if (columns_.at(i).compare(name, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

QVariant RecordSet::value(int column) const {
    // A column out of range, or a position past the last row, gives an invalid QVariant, which
    // text turns into empty text.
    if (atEnd() || current_ < 0 || column < 0 || column >= columns_.size()) return QVariant();
    return rows_[size_t(current_)].at(column);
}

QVariant RecordSet::value(const QString& column) const {
    return value(columnIndex(column));
}

QString RecordSet::text(int column) const {
    return variantText(value(column));
}

QString RecordSet::text(const QString& column) const {
    return text(columnIndex(column));
}

bool RecordSet::isNull(const QString& column) const {
    return value(column).isNull();
}

qint64 RecordSet::number(const QString& column) const {
    return value(column).toLongLong();
}

QStringList RecordSet::columnTexts(const QString& column) const {
    QStringList out;
    const int c = columnIndex(column);
    if (c < 0) return out;
    out.reserve(count());
    for (const QVariantList& row : rows_)
        out.append(variantText(row.at(c)));
    return out;
}

// ---- Database ----

Database::~Database() {
    close();
}

Database::Database(Database&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), path_(std::move(other.path_)),
      lastError_(std::move(other.lastError_)), damageError_(other.damageError_),
      fileError_(other.fileError_), statements_(std::move(other.statements_)),
      columns_(std::move(other.columns_)) {
    // Emptying the moved-from maps keeps its destructor's close from finalizing statements that
    // this object now owns; db_ was already exchanged for null.
    other.statements_.clear();
    other.columns_.clear();
}

Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        // The current connection and its statements are released first, because this object takes
        // over the other's handle.
        close();
        db_ = std::exchange(other.db_, nullptr);
        path_ = std::move(other.path_);
        lastError_ = std::move(other.lastError_);
        damageError_ = other.damageError_;
        fileError_ = other.fileError_;
        statements_ = std::move(other.statements_);
        columns_ = std::move(other.columns_);
        other.statements_.clear();
        other.columns_.clear();
    }
    return *this;
}

bool Database::fail(const QString& message, bool damage, bool fileFault) {
    lastError_ = message;
    damageError_ = damage;
    // Damage counts as a file fault too, so fileError_ is set whenever damageError_ is.
    fileError_ = damage || fileFault;
    return false;
}

bool Database::failFromEngine(sqlite3* db) {
    // Masking with 0xff reduces an extended result code to its primary code, so an extended I/O
    // error becomes SQLITE_IOERR. With no handle, the failure counts as a plain SQLITE_ERROR.
    const int code = db ? sqlite3_errcode(db) & 0xff : SQLITE_ERROR;
    return fail(engineMessage(db), code == SQLITE_CORRUPT || code == SQLITE_NOTADB || code == SQLITE_FORMAT,
                code == SQLITE_READONLY || code == SQLITE_FULL || code == SQLITE_IOERR || code == SQLITE_CANTOPEN ||
                    code == SQLITE_PERM);
}

bool Database::open(const QString& path, const QString& password, OpenMode mode) {
    close();
    lastError_.clear();
    damageError_ = false;
    fileError_ = false;
    const QFileInfo file(path);
    if (mode == OpenMode::Existing && !file.isFile()) return fail(QStringLiteral("file not found"));
    // A zero-byte file is reported as damage rather than as a missing file, so callers treat it
    // like a corrupt database.
    if (mode == OpenMode::Existing && file.size() == 0)
        return fail(QStringLiteral("the database file is empty (damaged)"), true);

    // Without SQLITE_OPEN_CREATE, the engine fails on a missing file instead of creating it.
    const int flags = SQLITE_OPEN_READWRITE | (mode == OpenMode::Create ? SQLITE_OPEN_CREATE : 0);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr) != SQLITE_OK) {
        failFromEngine(db);
        // sqlite3_open_v2 can hand back a handle even when it fails; the handle is read for the
        // message and then closed.
        sqlite3_close(db);
        return false;
    }

    const QByteArray key = password.toUtf8();
    // The key is set before anything reads the file, and the cipher settings follow it, so both
    // apply when the first page is decrypted.
    bool ok = sqlite3_key(db, key.constData(), int(key.size())) == SQLITE_OK &&
              sqlite3_exec(db, cipherSettings, nullptr, nullptr, nullptr) == SQLITE_OK;
    // Reading the schema decrypts the first page: a wrong key fails here.
    ok = ok && sqlite3_exec(db, "select count(*) from sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok) {
        // An encrypted file read with another key looks like no database at
        // all: the engine cannot tell a wrong password from a damaged file.
        failFromEngine(db);
        if (sqlite3_errcode(db) == SQLITE_NOTADB)
            lastError_ = QStringLiteral("wrong database password, or the file is damaged");
        sqlite3_close(db);
        return false;
    }
    // A zero busy timeout makes a locked database fail at once with SQLITE_BUSY instead of
    // waiting.
    sqlite3_busy_timeout(db, 0);
    db_ = db;
    path_ = path;
    return true;
}

void Database::close() {
    // Statements are finalized before the connection is closed, since sqlite3_close refuses a
    // connection that still has unfinalized statements.
    for (auto& [sql, stmt] : statements_)
        sqlite3_finalize(stmt);
    statements_.clear();
    columns_.clear();
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
    path_.clear();
}

sqlite3_stmt* Database::prepare(const QString& sql) {
    lastError_.clear();
    damageError_ = false;
    fileError_ = false;
    if (!db_) {
        fail(QStringLiteral("database not open"));
        return nullptr;
    }
    const auto found = statements_.find(sql);
    if (found != statements_.end()) {
        // A cached statement is reset and its bindings cleared, so it behaves like a freshly
        // prepared one.
        sqlite3_reset(found->second);
        sqlite3_clear_bindings(found->second);
        return found->second;
    }
    // When 200 statements are cached, the whole cache is finalized and started again; no single
    // entry is evicted.
    if (statements_.size() >= 200) {
        for (auto& entry : statements_)
            sqlite3_finalize(entry.second);
        statements_.clear();
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare16_v2(db_, sql.utf16(), -1, &stmt, nullptr) != SQLITE_OK || !stmt) {
        failFromEngine(db_);
        sqlite3_finalize(stmt);
        return nullptr;
    }
    statements_.emplace(sql, stmt);
    return stmt;
}

bool Database::bind(sqlite3_stmt* stmt, const QVariantList& params) {
    // The number of values must equal the number of placeholders exactly. Parameters are numbered
    // from 1, hence n = i + 1.
    if (sqlite3_bind_parameter_count(stmt) != params.size())
        return fail(QStringLiteral("wrong number of parameters"));
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params.at(i);
        const int n = i + 1;
        int rc;
        if (!v.isValid() || v.isNull()) {
            rc = sqlite3_bind_null(stmt, n);
        } else {
            switch (v.typeId()) {
            case QMetaType::Bool:
                rc = sqlite3_bind_int(stmt, n, v.toBool() ? 1 : 0);
                break;
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::UInt:
            case QMetaType::ULongLong:
                rc = sqlite3_bind_int64(stmt, n, v.toLongLong());
                break;
            case QMetaType::Double:
                rc = sqlite3_bind_double(stmt, n, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                // SQLITE_TRANSIENT makes the engine copy the bytes, which matters because b and s
                // go out of scope right after binding.
                rc = sqlite3_bind_blob(stmt, n, b.constData(), int(b.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QString s = v.toString();
                rc = sqlite3_bind_text16(stmt, n, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
            }
            }
        }
        if (rc != SQLITE_OK) return failFromEngine(db_);
    }
    return true;
}

bool Database::exec(const QString& sql, const QVariantList& params) {
    sqlite3_stmt* stmt = prepare(sql);
    if (!stmt || !bind(stmt, params)) return false;
    int rc;
    // Any rows the statement returns are stepped through and discarded; only the final result code
    // counts.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    const bool ok = rc == SQLITE_DONE;
    if (!ok) failFromEngine(db_);
    // Resetting ends the statement's current run, so it holds nothing open on the database until
    // it is used again from the cache.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    // A table's columns read before it was altered or dropped are no longer its columns.
    // Read without copying the text: every insert and update passes here.
    const QStringView statement = QStringView(sql).trimmed();
    if (ok && (statement.startsWith(QLatin1StringView("alter "), Qt::CaseInsensitive) ||
               statement.startsWith(QLatin1StringView("drop "), Qt::CaseInsensitive)))
        columns_.clear();
    return ok;
}

bool Database::execScript(const QString& sql) {
    if (!db_) return fail(QStringLiteral("database not open"));
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        fail(QString::fromUtf8(message ? message : ""));
        sqlite3_free(message);
        return false;
    }
    // A script may change any table, so every cached column list is dropped.
    columns_.clear();
    return true;
}

RecordSet Database::query(const QString& sql, const QVariantList& params) {
    RecordSet rs;
    sqlite3_stmt* stmt = prepare(sql);
    if (!stmt || !bind(stmt, params)) return rs;
    const int n = sqlite3_column_count(stmt);
    for (int i = 0; i < n; ++i)
        rs.columns_.append(QString::fromUtf8(sqlite3_column_name(stmt, i)));
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row.append(columnValue(stmt, i));
        rs.rows_.push_back(std::move(row));
    }
    rs.valid_ = rc == SQLITE_DONE;
    if (!rs.valid_) {
        failFromEngine(db_);
        // A query that fails part way keeps no rows, and valid_ tells callers that it failed
        // rather than found nothing.
        rs.rows_.clear();
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return rs;
}

bool Database::queryNumbers(const QString& sql, const QVariantList& params, QList<qint64>& numbers) {
    numbers.clear();
    sqlite3_stmt* stmt = prepare(sql);
    if (!stmt || !bind(stmt, params)) return false;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        numbers.append(sqlite3_column_int64(stmt, 0));
    const bool ok = rc == SQLITE_DONE;
    if (!ok) {
        failFromEngine(db_);
        numbers.clear();
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return ok;
}

Database::Integrity Database::checkIntegrity() {
    if (!db_) return Integrity::Unchecked;
    RecordSet rs = query(QStringLiteral("pragma quick_check"));
    if (rs.isValid()) {
        // quick_check returns one row "ok" when the database is sound, and otherwise one row per
        // problem; the first of those goes into lastError_.
        const bool sound = rs.count() == 1 && rs.text(0) == QLatin1StringView("ok");
        if (!sound) lastError_ = QStringLiteral("integrity check failed: ") + rs.text(0);
        return sound ? Integrity::Sound : Integrity::Damaged;
    }
    // When the check itself cannot run, an engine error that marks damage still counts as Damaged.
    return damageError_ ? Integrity::Damaged : Integrity::Unchecked;
}

qint64 Database::lastInsertId() const {
    return db_ ? sqlite3_last_insert_rowid(db_) : 0;
}

std::vector<Database::Column> Database::tableColumns(const QString& table) {
    const auto found = columns_.find(table);
    if (found != columns_.end()) return found->second;
    std::vector<Column> out;
    // Table names come from the program's own code, never from input.
    RecordSet rs = query(QStringLiteral("pragma table_info(") + quoteIdentifier(table) + u')');
    for (; !rs.atEnd(); rs.next())
        out.push_back({rs.text(QStringLiteral("name")), rs.text(QStringLiteral("type")).toLower()});
    // An empty result, such as for a table that does not exist, is not cached, so a later call
    // asks again.
    if (!out.empty()) columns_.emplace(table, out);
    return out;
}

QString quoteIdentifier(const QString& name) {
    QString inner = name;
    // Inner double quotes are doubled, so a"b becomes "a""b" and is read as one identifier.
    inner.replace(u'"', QStringLiteral("\"\""));
    return u'"' + inner + u'"';
}

} // namespace velmora
