#include "storage/queries.h"

#include "storage/files.h"
#include "storage/productsearch.h"

#include <QtNumeric>

#include <algorithm>
#include <limits>

namespace velmora {

namespace {

// Ids go into the statement as bound markers, in slices small enough for the
// engine's limit on markers.
constexpr qsizetype idsPerStatement = 500;

QString markers(qsizetype n) {
    QString out;
    out.reserve(n * 2);
    for (qsizetype i = 0; i < n; ++i)
        out += i ? QStringLiteral(",?") : QStringLiteral("?");
    return out;
}

QVariantList toParams(const QList<qint64>& ids, qsizetype from, qsizetype n) {
    QVariantList params;
    params.reserve(n);
    for (qsizetype i = from; i < from + n; ++i)
        params.append(ids.at(i));
    return params;
}

// Runs "<head> where id in (...) <tail>" over all ids, slice by slice, and
// joins the rows; the tail's ordering is restored across slices by the caller.
RecordSet selectByIds(Database& db, const QString& head, const QString& tail, const QList<qint64>& ids) {
    if (ids.size() <= idsPerStatement)
        return db.query(head + QStringLiteral(" where id in (") + markers(ids.size()) + QStringLiteral(")") +
                            tail,
                        toParams(ids, 0, ids.size()));
    // Larger selections go through a temporary table of ids. A step that
    // fails makes the whole read fail: a partial list of ids is no answer.
    bool ok = db.exec(QStringLiteral("create temp table if not exists chosen_ids (id integer primary key)")) &&
              db.exec(QStringLiteral("delete from chosen_ids")) && db.exec(QStringLiteral("savepoint chosen"));
    for (qsizetype i = 0; ok && i < ids.size(); ++i)
        ok = db.exec(QStringLiteral("insert or ignore into chosen_ids (id) values (?)"), {ids.at(i)});
    ok = db.exec(QStringLiteral("release chosen")) && ok;
    if (!ok) return RecordSet();
    RecordSet rs = db.query(head + QStringLiteral(" where id in (select id from chosen_ids)") + tail);
    // Emptied after a successful read only, so that a failed one keeps its error.
    if (rs.isValid()) db.exec(QStringLiteral("delete from chosen_ids"));
    return rs;
}

// The index a search is read from; empty: the engine's choice. A title
// fragment may match anywhere in the title, so no index can seek it; the
// title index holds the title and every drop-down's column, so scanning it
// reads a small part of what scanning the rows (descriptions included)
// would, and it answers any combination of drop-downs. A single drop-down is
// sought in its own index.
QString searchIndex(const ProductFilter& filter) {
    return scansTitleIndex(filter) ? QStringLiteral(" indexed by prod_title") : QString();
}

// Runs "<head><index><tail>"; a file without the index (one that could not
// be given it) runs the statement without it.
RecordSet queryWithIndex(Database& db, const QString& head, const QString& index, const QString& tail,
                         const QVariantList& params) {
    if (!index.isEmpty()) {
        RecordSet rs = db.query(head + index + tail, params);
        if (rs.isValid()) return rs;
    }
    return db.query(head + tail, params);
}

} // namespace

qint64 countProducts(Database& db, const ProductFilter& filter) {
    if (filter.isEmpty()) {
        // Kept by the file's triggers; a file without them is counted.
        RecordSet kept = db.query(QStringLiteral("select n from prod_count"));
        if (kept.isValid() && kept.count() == 1) return kept.number(QStringLiteral("n"));
    }
    QVariantList params;
    const QString where = filter.whereClause(params);
    RecordSet rs =
        queryWithIndex(db, QStringLiteral("select count(*) as n from prod"), searchIndex(filter), where, params);
    return rs.number(QStringLiteral("n"));
}

RecordSet productPage(Database& db, const ProductFilter& filter, qint64 page, int pageSize) {
    QVariantList params;
    const QString where = filter.whereClause(params);
    params.append(pageSize);
    // A page far past the end is an empty page, not an overflow.
    qint64 offset = 0;
    if (qMulOverflow(qMax<qint64>(page, 1) - 1, qint64(pageSize), &offset))
        offset = std::numeric_limits<qint64>::max();
    params.append(offset);
    // The page's ids are found on the narrow id index first, so that skipping
    // earlier pages does not read whole product rows.
    const auto pageQuery = [&](const QString& source) {
        return db.query(QStringLiteral("select * from prod where id in (select id from prod") + source +
                            QStringLiteral(" order by id desc limit ? offset ?) order by id desc"),
                        params);
    };
    const QString index = where.isEmpty() ? QStringLiteral(" indexed by prod_id") : searchIndex(filter);
    if (!index.isEmpty()) {
        RecordSet rs = pageQuery(index + where);
        if (rs.isValid()) return rs;
        // A file made before the index existed still lists its products.
    }
    return pageQuery(where);
}

QList<qint64> productIds(Database& db, const ProductFilter& filter) {
    QVariantList params;
    const QString where = filter.whereClause(params);
    // Every product's id is read from the narrow id index, never from the rows.
    const QString index = where.isEmpty() ? QStringLiteral(" indexed by prod_id") : searchIndex(filter);
    const QString tail = where + QStringLiteral(" order by id desc");
    QList<qint64> ids;
    if (!index.isEmpty() && db.queryNumbers(QStringLiteral("select id from prod") + index + tail, params, ids))
        return ids;
    // A file without the index lists its products all the same.
    db.queryNumbers(QStringLiteral("select id from prod") + tail, params, ids);
    return ids;
}

bool deleteProducts(Database& db, const QList<qint64>& ids, QString* failure) {
    // A savepoint, so that the delete is whole or nothing inside a caller's transaction too.
    bool ok = db.exec(QStringLiteral("savepoint deleting"));
    for (qsizetype from = 0; ok && from < ids.size(); from += idsPerStatement) {
        const qsizetype n = qMin(idsPerStatement, ids.size() - from);
        ok = db.exec(QStringLiteral("delete from prod where id in (") + markers(n) + u')',
                     toParams(ids, from, n));
    }
    if (!ok && failure) *failure = databaseWriteFailure(db);
    if (!ok) db.exec(QStringLiteral("rollback to deleting"));
    db.exec(QStringLiteral("release deleting"));
    return ok;
}

RecordSet productsByIds(Database& db, const QList<qint64>& ids) {
    return selectByIds(db, QStringLiteral("select * from prod"), QStringLiteral(" order by id desc"), ids);
}

RecordSet productById(Database& db, qint64 id) {
    return db.query(QStringLiteral("select * from prod where id=?"), {id});
}

RecordSet productByPid(Database& db, const QString& pid) {
    return db.query(QStringLiteral("select * from prod where pid=?"), {pid});
}

RecordSet uploadedProductStates(Database& db) {
    return db.query(
        QStringLiteral("select checkstatus,pid,uploadstatus from prod where pid is not null and pid<>''"));
}

namespace {

// The column's name as the table spells it; empty when the table has none
// such, so that only names from the schema are written into statements.
QString productColumnName(Database& db, const QString& column) {
    const std::vector<Database::Column> known = db.tableColumns(QStringLiteral("prod"));
    const auto match = std::find_if(known.begin(), known.end(), [&](const Database::Column& c) {
        return c.name.compare(column, Qt::CaseInsensitive) == 0;
    });
    return match == known.end() ? QString() : match->name;
}

} // namespace

RecordSet productColumns(Database& db, const QStringList& columns, const QList<qint64>& ids) {
    QString list;
    for (const QString& column : columns) {
        const QString name = productColumnName(db, column);
        if (name.isEmpty()) return RecordSet();
        list += quoteIdentifier(name) + u',';
    }
    return selectByIds(db, QStringLiteral("select id,") + list + QStringLiteral("uploadstatus from prod"),
                       QStringLiteral(" order by id"), ids);
}

bool setChangedProductColumn(Database& db, const QString& column, const QList<ColumnValue>& values) {
    const QString name = productColumnName(db, column);
    if (name.isEmpty()) return false;
    const QString sql = QStringLiteral("update prod set ") + quoteIdentifier(name) +
                        QStringLiteral("=?,uploadstatus='1' where id=?");
    for (const ColumnValue& row : values) {
        if (!db.exec(sql, {row.value, row.id})) return false;
    }
    return true;
}

QStringList productCategories(Database& db) {
    return db.query(QStringLiteral("select distinct cate from prod")).columnTexts(QStringLiteral("cate"));
}

RecordSet defaultAccounts(Database& db) {
    return db.query(QStringLiteral("select * from acc where isdefault=1 and isdelete=0"));
}

RecordSet activeAccounts(Database& db) {
    return db.query(QStringLiteral("select * from acc where isdelete=0"));
}

QStringList activeAccountNames(Database& db) {
    return db.query(QStringLiteral("select acc from acc where isdelete=0"))
        .columnTexts(QStringLiteral("acc"));
}

RecordSet accountByName(Database& db, const QString& account) {
    return db.query(QStringLiteral("select * from acc where acc=?"), {account});
}

RecordSet optionRows(Database& db, const QString& listKey) {
    return db.query(QStringLiteral("select * from valtxt where \"key\"=?"), {listKey});
}

} // namespace velmora
