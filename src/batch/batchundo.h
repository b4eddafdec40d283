#pragma once

#include <QList>
#include <QString>
#include <QVariant>

namespace velmora {

class Database;
struct CommandContext;

// "撤销上次批量修改": before a batch change is written, the changed column's
// old values of the affected products are kept in the account's product
// file beside the products, so the change can be taken back after a restart
// too. Only the last batch change is kept.

// One product's column before and after a batch change.
struct BatchUndoEntry {
    qint64 id = 0;
    QVariant before;      // null stays null
    QVariant beforeStatus; // uploadstatus before the change marked it changed
    QString after;
};

// Drops what the last batch change kept and starts keeping the values of a
// change of `column` (shown as `caption`). Runs inside the batch's transaction.
bool startBatchUndo(Database& db, const QString& column, const QString& caption);
bool keepBatchUndo(Database& db, const QList<BatchUndoEntry>& entries);

struct BatchUndoResult {
    bool applied = false; // false: nothing kept, refused, or a failed write
    int restored = 0;
    int editedSince = 0; // the column changed after the batch change: left alone
    int missing = 0;     // deleted since
    // Uploaded after the change: the back office holds the changed values, so
    // they are marked changed again, to be uploaded.
    QList<qint64> differFromOffice;
};

// Restores the kept values of the last batch change, after asking; products
// whose column no longer holds what the batch change wrote are left alone and
// counted. What was kept is dropped afterwards, so an undo is done once.
BatchUndoResult undoLastBatch(CommandContext& cx);

// "已撤销上次批量修改，恢复了N个产品。", the counts of those left alone, and
// the products that now differ from the back office.
QString batchUndoneText(const BatchUndoResult& result);

} // namespace velmora
