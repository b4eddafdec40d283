/*
 * Keeps the values a batch edit replaced and puts them back. startBatchUndo empties both tables
 * and records the edited column and its caption, and keepBatchUndo adds one row per changed
 * product with its old value, old upload status and new value. applyBatch calls both inside its
 * own transaction, so the tables describe the last committed edit. undoLastBatch restores only the
 * products whose column still holds the written value, then empties the tables, so an edit can be
 * undone once.
 */
#include "batch/batchundo.h"

#include "common/interaction.h"
#include "startup/command.h"
#include "startup/session.h"
#include "storage/productslices.h"
#include "storage/queries.h"

#include <QHash>

namespace velmora {

using namespace Qt::StringLiterals;

namespace {

// The kept values live in two tables of the product file, made when first needed.
bool makeUndoTables(Database& db) {
    // prodid is the key, so insert or replace keeps a single entry per product.
    return db.exec(u"create table if not exists batchundo (prodid integer primary key, before text, "
                   "status text, after text)"_s) &&
           db.exec(u"create table if not exists batchundoinfo (col text, caption text)"_s);
}

// This is checked first, so a product file that never had a batch edit gets the nothing-to-undo
// message instead of a failed query.
bool hasUndoTables(Database& db) {
    return !db.tableColumns(u"batchundoinfo"_s).empty() && !db.tableColumns(u"batchundo"_s).empty();
}

QString changedSince(int count) {
    return QString::number(count) + u"个产品在批量修改后又被修改过，未恢复"_s;
}

} // namespace

bool startBatchUndo(Database& db, const QString& column, const QString& caption) {
    return makeUndoTables(db) && db.exec(u"delete from batchundo"_s) && db.exec(u"delete from batchundoinfo"_s) &&
           db.exec(u"insert into batchundoinfo (col, caption) values (?, ?)"_s, {column, caption});
}

bool keepBatchUndo(Database& db, const QList<BatchUndoEntry>& entries) {
    for (const BatchUndoEntry& entry : entries) {
        if (!db.exec(u"insert or replace into batchundo (prodid, before, status, after) values (?, ?, ?, ?)"_s,
                     {entry.id, entry.before, entry.beforeStatus, entry.after}))
            return false;
    }
    return true;
}

BatchUndoResult undoLastBatch(CommandContext& cx) {
    BatchUndoResult result;
    Database& db = cx.session.prodConn;
    RecordSet info;
    qint64 kept = 0;
    if (hasUndoTables(db)) {
        info = db.query(u"select col, caption from batchundoinfo"_s);
        kept = db.query(u"select count(*) as n from batchundo"_s).number(u"n"_s);
    }
    if (info.count() == 0 || kept == 0) {
        cx.interaction.message(u"没有可以撤销的批量修改。"_s);
        return result;
    }
    // Only the first info row is read; startBatchUndo leaves exactly one.
    const QString column = info.text(u"col"_s);
    const QString caption = info.text(u"caption"_s);
    if (cx.interaction.question(u"确定要撤销上次批量修改（"_s + caption + u"，"_s + QString::number(kept) +
                                    u"个产品）吗？"_s,
                                Interaction::Buttons::OkCancel) != Interaction::Answer::Ok)
        return result;

    const auto fail = [&] {
        const QString why = db.lastError();
        db.rollback();
        cx.interaction.message(u"撤销批量修改失败："_s + why);
        return BatchUndoResult();
    };
    if (!db.beginTransaction()) return fail();
    RecordSet keptRows = db.query(u"select prodid, before, status, after from batchundo order by prodid"_s);
    if (!keptRows.isValid()) return fail();
    // The column name comes from the stored table, so it is quoted as an identifier in the
    // statement.
    const QString restore = u"update prod set "_s + quoteIdentifier(column) + u"=?, uploadstatus=? where id=?"_s;
    // A slice at a time: the products' current column, compared with what
    // the batch change wrote.
    while (!keptRows.atEnd()) {
        QList<qint64> ids;
        const qsizetype first = keptRows.position();
        for (; !keptRows.atEnd() && ids.size() < productsPerSlice; keptRows.next())
            ids.append(keptRows.number(u"prodid"_s));
        RecordSet now = productColumns(db, {column}, ids);
        if (!now.isValid()) return fail();
        QHash<qint64, std::pair<QString, QString>> current; // id -> column, uploadstatus
        for (; !now.atEnd(); now.next())
            current.insert(now.number(u"id"_s), {now.text(column), now.text(u"uploadstatus"_s)});
        for (keptRows.moveTo(first); !keptRows.atEnd() && keptRows.position() < first + ids.size();
             keptRows.next()) {
            const auto found = current.constFind(keptRows.number(u"prodid"_s));
            if (found == current.cend()) {
                ++result.missing;
                continue;
            }
            // A column that no longer matches the written value was changed afterwards and is left
            // alone. Products gone from prod count as missing.
            if (found->first != keptRows.text(u"after"_s)) {
                ++result.editedSince;
                continue;
            }
            // Uploaded since the change: the back office holds the changed
            // values, so the product stays marked changed.
            const QVariant status =
                found->second == u"1"_s ? keptRows.value(u"status"_s) : QVariant(u"1"_s);
            if (found->second == u"2"_s) result.differFromOffice.append(keptRows.number(u"prodid"_s));
            if (!db.exec(restore, {keptRows.value(u"before"_s), status, keptRows.number(u"prodid"_s)}))
                return fail();
            ++result.restored;
        }
    }
    // The entries are removed along with the restore, so the same edit cannot be undone twice,
    // even when some products were skipped.
    if (!db.exec(u"delete from batchundo"_s) || !db.exec(u"delete from batchundoinfo"_s)) return fail();
    if (!db.commit()) return fail();
    result.applied = true;
    cx.interaction.message(batchUndoneText(result));
    cx.grid.refreshBasedic();
    cx.grid.loadData();
    return result;
}

QString batchUndoneText(const BatchUndoResult& result) {
    QString text = u"已撤销上次批量修改，恢复了"_s + QString::number(result.restored) + u"个产品。"_s;
    if (result.editedSince > 0) text += changedSince(result.editedSince) + u"。"_s;
    if (result.missing > 0) text += QString::number(result.missing) + u"个产品已被删除。"_s;
    if (!result.differFromOffice.isEmpty()) {
        // With 12 such products, the text gives the count 12, the first 10 ids and then "……".
        constexpr qsizetype shownIds = 10;
        QStringList ids;
        for (qsizetype i = 0; i < result.differFromOffice.size() && i < shownIds; ++i)
            ids.append(QString::number(result.differFromOffice.at(i)));
        if (result.differFromOffice.size() > shownIds) ids.append(u"……"_s);
        text += QString::number(result.differFromOffice.size()) +
                u"个产品在批量修改后已上传，后台仍是修改后的内容，已标为未上传，请重新上传（ID："_s +
                ids.join(u"、"_s) + u"）。"_s;
    }
    return text;
}

} // namespace velmora
