/*
 * Collects column values for one table row and writes them back in a single insert or update. The
 * column list is read once from the database when the row is made. set converts each text by the
 * column's declared type and keeps one entry per column, in the order columns were first set.
 * write builds the statement from those entries, with placeholders in that same order. After a
 * successful insert the row holds its new id, so a later write updates it.
 */
#include "storage/recordrow.h"

#include "common/number.h"

namespace velmora {

RecordRow::RecordRow(Database& db, const QString& table)
    : db_(db), table_(table), columns_(db.tableColumns(table)) {}

RecordRow::RecordRow(Database& db, const QString& table, qint64 id) : RecordRow(db, table) {
    id_ = id;
}

// Names match without regard to case, by a linear scan of the columns read at construction; -1
// when none matches.
int RecordRow::columnIndex(const QString& column) const {
    for (size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i].name.compare(column, Qt::CaseInsensitive) == 0) return int(i);
    }
    return -1;
}

bool RecordRow::hasColumn(const QString& column) const {
    return columnIndex(column) >= 0;
}

bool RecordRow::set(const QString& column, const QString& text) {
    const int c = columnIndex(column);
    if (c < 0) return false;
    QVariant v;
    const QString& type = columns_[size_t(c)].type;
    if (type == QLatin1StringView("boolean")) {
        const QString t = text.trimmed().toLower();
        v = (t == QLatin1StringView("1") || t == QLatin1StringView("true") || t == QLatin1StringView("-1"))
                ? 1
                : 0;
    } else if (type == QLatin1StringView("smallint") || type == QLatin1StringView("integer")) {
        // Blank text stores null rather than 0. Other text goes through readNumber, so value()
        // later gives the number's text, not the text that was set.
        v = text.trimmed().isEmpty() ? QVariant() : QVariant(qint64(readNumber(text)));
    } else {
        v = text;
    }
    // Setting a column again replaces its value but keeps its first position.
    for (auto& entry : values_) {
        if (entry.first == c) {
            entry.second = v;
            return true;
        }
    }
    values_.emplace_back(c, v);
    return true;
}

QString RecordRow::value(const QString& column) const {
    const int c = columnIndex(column);
    for (const auto& entry : values_) {
        if (entry.first == c) return entry.second.toString();
    }
    return QString();
}

bool RecordRow::write() {
    // With no columns known for the table there is nothing to name in a statement.
    if (columns_.empty()) return false;
    QVariantList params;
    QString sql;
    if (isNew()) {
        QString names;
        QString marks;
        for (const auto& [c, v] : values_) {
            if (!names.isEmpty()) {
                names += u',';
                marks += u',';
            }
            names += quoteIdentifier(columns_[size_t(c)].name);
            marks += u'?';
            params.append(v);
        }
        sql = QStringLiteral("insert into ") + quoteIdentifier(table_);
        // With nothing set, the row is added with every column's default.
        if (names.isEmpty())
            sql += QStringLiteral(" default values");
        else
            sql += QStringLiteral(" (") + names + QStringLiteral(") values (") + marks + u')';
        if (!db_.exec(sql, params)) return false;
        id_ = db_.lastInsertId();
        return true;
    }
    if (values_.empty()) return true;
    QString sets;
    for (const auto& [c, v] : values_) {
        if (!sets.isEmpty()) sets += u',';
        sets += quoteIdentifier(columns_[size_t(c)].name) + QStringLiteral("=?");
        params.append(v);
    }
    // The id goes last to match the placeholder after the set list.
    params.append(id_);
    sql = QStringLiteral("update ") + quoteIdentifier(table_) + QStringLiteral(" set ") + sets +
          QStringLiteral(" where id=?");
    return db_.exec(sql, params);
}

} // namespace velmora
