/*
 * Tracks ticked products cheaply for large selections. tickAll stores a sorted, duplicate-free
 * array with a parallel dropped flag and a count of dropped entries, so unticking from it is just
 * a flag change. Ids ticked outside that array go to an ordered list, with a set for lookups.
 * count, ids and keys combine both parts.
 */
#include "startup/tickedproducts.h"

#include <algorithm>

namespace velmora {

namespace {

bool idOf(const QString& key, qint64& id) {
    bool ok = false;
    id = key.toLongLong(&ok);
    return ok;
}

} // namespace

qsizetype TickedProducts::count() const {
    // Example: tickAll({9, 7, 4}), then untick(7) and tick(12), gives 3 - 1 + 1 = 3.
    return qsizetype(all_.size()) - droppedCount_ + single_.size();
}

qsizetype TickedProducts::allPosition(qint64 id) const {
    // This binary search is valid because tickAll leaves all_ sorted and without duplicates.
    const auto found = std::lower_bound(all_.begin(), all_.end(), id);
    return found != all_.end() && *found == id ? qsizetype(found - all_.begin()) : -1;
}

bool TickedProducts::contains(qint64 id) const {
    const qsizetype at = allPosition(id);
    if (at >= 0) return !dropped_[size_t(at)];
    return singleSet_.contains(id);
}

bool TickedProducts::contains(const QString& key) const {
    qint64 id = 0;
    return idOf(key, id) && contains(id);
}

QString TickedProducts::text(const QString& key) const {
    return contains(key) ? QStringLiteral("1") : QString();
}

void TickedProducts::tick(qint64 id) {
    const qsizetype at = allPosition(id);
    if (at >= 0) {
        // Re-ticking an id from the array clears its flag instead of adding it to single_, so no
        // id is ever held twice.
        if (dropped_[size_t(at)]) {
            dropped_[size_t(at)] = false;
            --droppedCount_;
        }
        return;
    }
    if (singleSet_.contains(id)) return;
    singleSet_.insert(id);
    single_.append(id);
}

void TickedProducts::untick(qint64 id) {
    const qsizetype at = allPosition(id);
    if (at >= 0) {
        if (!dropped_[size_t(at)]) {
            dropped_[size_t(at)] = true;
            ++droppedCount_;
        }
        return;
    }
    if (singleSet_.remove(id)) single_.removeOne(id);
}

void TickedProducts::set(const QString& key, const Value&) {
    qint64 id = 0;
    // A key that does not parse as a whole number is ignored, and the value is never read.
    if (idOf(key, id)) tick(id);
}

void TickedProducts::remove(const QString& key) {
    qint64 id = 0;
    if (idOf(key, id)) untick(id);
}

void TickedProducts::clear() {
    all_.clear();
    dropped_.clear();
    droppedCount_ = 0;
    single_.clear();
    singleSet_.clear();
}

void TickedProducts::tickAll(const QList<qint64>& ids) {
    clear();
    // The grid lists ids newest first: turned round, they need no sorting.
    all_.assign(ids.rbegin(), ids.rend());
    if (!std::is_sorted(all_.begin(), all_.end())) std::sort(all_.begin(), all_.end());
    // Duplicates are removed so each id has exactly one flag and count stays exact.
    all_.erase(std::unique(all_.begin(), all_.end()), all_.end());
    dropped_.assign(all_.size(), false);
}

QList<qint64> TickedProducts::ids() const {
    QList<qint64> out;
    out.reserve(count());
    // The array is walked backwards, so its ids come out largest first, followed by single ids in
    // the order they were ticked; the example above gives 9, 4, 12.
    for (size_t i = all_.size(); i-- > 0;) {
        if (!dropped_[i]) out.append(all_[i]);
    }
    out.append(single_);
    return out;
}

std::vector<QString> TickedProducts::keys() const {
    std::vector<QString> out;
    out.reserve(size_t(count()));
    for (qint64 id : ids())
        out.push_back(QString::number(id));
    return out;
}

} // namespace velmora
