#pragma once

#include "common/json.h"

#include <QList>
#include <QSet>
#include <QString>

#include <vector>

namespace velmora {

// The products ticked in the grid, by id. Select all keeps its ids as one
// sorted list with a mark per id for the ones unticked since, so that
// ticking every product of a large account and unticking some of them does
// not build or rebuild an entry per product. Ids ticked one by one are kept
// beside, in the order they were ticked.
//
// Ids also go in and out as text ("123"), as the grid and the commands have
// always named them; text that is no id is not kept.
class TickedProducts {
public:
    bool isEmpty() const { return count() == 0; }
    qsizetype count() const;
    bool contains(qint64 id) const;
    bool contains(const QString& key) const;
    // "1" for a ticked id, empty text for any other.
    QString text(const QString& key) const;

    void tick(qint64 id);
    void untick(qint64 id);
    // Ticks the id written in key; the value is not kept.
    void set(const QString& key, const Value& value = Value());
    void remove(const QString& key);
    void clear();
    // Exactly these products ticked (select all).
    void tickAll(const QList<qint64>& ids);

    // Every ticked id: those of select all, newest first, then those ticked
    // one by one, in tick order.
    QList<qint64> ids() const;
    // The same ids as text.
    std::vector<QString> keys() const;

private:
    // Position of id in all_, or -1.
    qsizetype allPosition(qint64 id) const;

    std::vector<qint64> all_;   // select all's ids, ascending
    std::vector<bool> dropped_; // per id of all_: unticked since
    qsizetype droppedCount_ = 0;
    QList<qint64> single_;      // ticked one by one, not in all_
    QSet<qint64> singleSet_;
};

} // namespace velmora
