#include "storage/records.h"

#include "common/number.h"
#include "common/scrambler.h"
#include "common/text.h"
#include "storage/csv.h"
#include "storage/queries.h"

namespace velmora {

QString scrambleExported(const QString& text, const ExportKeys& keys) {
    return csv::formulaSafeCell(scramble(scramble(text, keys.first, keys.suffix), keys.second, keys.suffix));
}

QString descrambleExported(const QString& text, const ExportKeys& keys) {
    const QString cell = keys.unguardedCells ? text : csv::cellText(text);
    return descramble(descramble(cell, keys.first, keys.suffix), keys.second, keys.suffix);
}

Dict readRecord(const RecordSource& row, const ExportKeys* scrambled) {
    Dict record;
    const QStringList& columns = row.fieldNames();
    for (int i = 0; i < columns.size(); ++i) {
        QString text = trimBlanks(row.fieldText(i));
        if (scrambled) text = descrambleExported(text, *scrambled);
        record.set(columns.at(i), std::move(text));
    }
    return record;
}

bool writeRecord(RecordTarget& row, const Dict& record, const ExportKeys* scrambled) {
    for (qsizetype i = 0; i < record.count(); ++i) {
        QString text = trimBlanks(record.valueAt(i).toText());
        if (scrambled) text = scrambleExported(text, *scrambled);
        if (!row.set(record.keyAt(i), text)) return false;
    }
    return true;
}

qint64 saveProduct(Database& db, const QString& id, const Dict& record, bool update) {
    if (trimBlanks(record.text(QStringLiteral("name1"))).isEmpty()) return 0;
    if (!db.isOpen()) return 0;

    const qint64 rowId = qint64(readNumber(id));
    const bool found = rowId > 0 && productById(db, rowId).count() == 1;
    RecordRow row = (found && update) ? RecordRow(db, QStringLiteral("prod"), rowId)
                                      : RecordRow(db, QStringLiteral("prod"));
    if (row.isNew()) {
        // A new row under the id it names: a row with an id is a product
        // this account had, and another row of the same file (or the same
        // file imported again after an interruption) may name that id.
        if (update && rowId > 0) row.set(QStringLiteral("id"), QString::number(rowId));
        row.set(QStringLiteral("checkstatus"), QStringLiteral("0"));
        row.set(QStringLiteral("pid"), QString());
    }
    row.set(QStringLiteral("uploadstatus"), QStringLiteral("1"));
    // The record's id names the row to change; it is never written into a column.
    Dict values = record;
    values.remove(QStringLiteral("id"));
    if (!writeRecord(row, values)) return 0;
    if (row.isNew() && row.value(QStringLiteral("shiptemp")) == QLatin1StringView("-1"))
        row.set(QStringLiteral("shiptemp"), QString());
    if (!row.write()) return 0;
    return row.id();
}

} // namespace velmora
