/*
 * Keeps an ordered list of product ids in a temporary table of the product connection and reads it
 * back joined to the product table. setTwinView refills it inside a savepoint. The count and page
 * reads then see only ids whose product rows still exist.
 */
#include "storage/twinview.h"

#include "storage/database.h"

#include <limits>

namespace velmora {

bool setTwinView(Database& prod, const QList<QList<qint64>>& groups) {
    bool ok = prod.exec(QStringLiteral("create temp table if not exists twin_view "
                                       "(pos integer primary key, id integer not null)")) &&
              prod.exec(QStringLiteral("savepoint twin_view_fill")) &&
              prod.exec(QStringLiteral("delete from temp.twin_view"));
    // Groups are flattened. The auto-assigned pos keeps insertion order, which is the display
    // order.
    for (const QList<qint64>& group : groups) {
        for (qsizetype i = 0; ok && i < group.size(); ++i)
            ok = prod.exec(QStringLiteral("insert into temp.twin_view (id) values (?)"), {group.at(i)});
    }
    if (!ok) {
        prod.exec(QStringLiteral("rollback to twin_view_fill"));
        prod.exec(QStringLiteral("release twin_view_fill"));
        // Emptied again after the rollback, so a failed fill leaves an empty view even when the
        // failure came before the savepoint.
        prod.exec(QStringLiteral("delete from temp.twin_view"));
        return false;
    }
    return prod.exec(QStringLiteral("release twin_view_fill"));
}

qint64 countTwinView(Database& prod) {
    RecordSet rs = prod.query(
        QStringLiteral("select count(*) as n from temp.twin_view v join prod on prod.id = v.id"));
    return rs.number(QStringLiteral("n"));
}

RecordSet twinViewPage(Database& prod, qint64 page, int pageSize) {
    qint64 offset = 0;
    // Page 3 of 30 gives offset 60. A page below 1 counts as 1, and an overflowing product reads
    // past the end instead of wrapping.
    if (qMulOverflow(qMax<qint64>(page, 1) - 1, qint64(pageSize), &offset))
        offset = std::numeric_limits<qint64>::max();
    return prod.query(QStringLiteral("select prod.* from temp.twin_view v join prod on prod.id = v.id "
                                     "order by v.pos limit ? offset ?"),
                      {pageSize, offset});
}

} // namespace velmora
