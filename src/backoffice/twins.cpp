/*
 * Finds products that duplicate one another by two keys each: the source-item key of the url and a
 * look key built from the trimmed title and main picture. listedTwins matches unlisted products
 * against the oldest listed product holding each key. tickedTwins matches the ticked products
 * against the lowest-id ticked product holding each key. twinGroups reads the whole product file
 * newest first and joins every product sharing a key into one union-find group. Among the ids
 * given, a product with a non-blank pid counts as an edit of its own listing and is skipped.
 */
#include "backoffice/twins.h"

#include "collect/sourcekey.h"
#include "common/json.h"
#include "common/text.h"
#include "storage/productslices.h"
#include "storage/queries.h"

#include <QHash>

#include <algorithm>
#include <limits>

namespace velmora {

using namespace Qt::StringLiterals;

namespace {

QString mainPicture(const QString& picText) {
    // Empty picture text is parsed as an empty list, so a product without pictures yields an empty
    // picture and no look key.
    return trimBlanks(json::parse(picText.isEmpty() ? u"[]"_s : picText).toList().at(1).toText());
}

// The title and main picture together; empty when either is missing.
QString lookKey(const QString& title, const QString& picText) {
    const QString picture = mainPicture(picText);
    const QString name = trimBlanks(title);
    // The newline keeps the two parts apart, so title "ab" with picture "c" and title "a" with
    // picture "bc" give different keys.
    return picture.isEmpty() || name.isEmpty() ? QString() : name + u'\n' + picture;
}

} // namespace

QList<ListedTwin> listedTwins(Database& prod, const QList<qint64>& ids) {
    // Rows come in ascending id and a key already held is never overwritten, so each key names the
    // oldest listed product with it.
    QHash<QString, qint64> listed; // source item or look -> listed product
    RecordSet rows = prod.query(u"select id, url, name1, pic from prod where pid is not null and trim(pid) <> '' "
                                "order by id"_s);
    for (; !rows.atEnd(); rows.next()) {
        const qint64 id = rows.number(u"id"_s);
        for (const QString& key : {sourceItemKey(rows.text(u"url"_s)), lookKey(rows.text(u"name1"_s), rows.text(u"pic"_s))}) {
            if (!key.isEmpty() && !listed.contains(key)) listed.insert(key, id);
        }
    }
    QList<ListedTwin> twins;
    // With nothing listed no product can have a twin, so the ticked rows are not read at all.
    if (listed.isEmpty()) return twins;
    QList<qint64> order = ids;
    // Sorting makes the slices, and so the result, run in ascending id.
    std::sort(order.begin(), order.end());
    for (qsizetype from = 0; from < order.size(); from += productsPerSlice) {
        RecordSet slice = productColumns(prod, {u"url"_s, u"name1"_s, u"pic"_s, u"pid"_s}, order.mid(from, productsPerSlice));
        for (; !slice.atEnd(); slice.next()) {
            if (!trimBlanks(slice.text(u"pid"_s)).isEmpty()) continue; // an edit of its own listing
            const qint64 id = slice.number(u"id"_s);
            for (const QString& key : {sourceItemKey(slice.text(u"url"_s)), lookKey(slice.text(u"name1"_s), slice.text(u"pic"_s))}) {
                // A missing key gives 0, which the check below rejects; twin != id keeps a product
                // from matching itself.
                const qint64 twin = key.isEmpty() ? 0 : listed.value(key);
                if (twin > 0 && twin != id) {
                    twins.append(ListedTwin{id, trimBlanks(slice.text(u"name1"_s)), twin});
                    // The first key that matches names the twin, source item before look, so each
                    // product appears at most once.
                    break;
                }
            }
        }
    }
    return twins;
}

QList<ListedTwin> tickedTwins(Database& prod, const QList<qint64>& ids, bool* ok) {
    if (ok) *ok = true;
    QList<qint64> order = ids;
    std::sort(order.begin(), order.end());
    // Duplicates are dropped: an id read twice would find itself as the first holder of its own
    // keys.
    order.erase(std::unique(order.begin(), order.end()), order.end());
    QHash<QString, qint64> first; // source item or look -> the first ticked product with it
    QList<ListedTwin> twins;
    for (qsizetype from = 0; from < order.size(); from += productsPerSlice) {
        RecordSet slice = productColumns(prod, {u"url"_s, u"name1"_s, u"pic"_s, u"pid"_s}, order.mid(from, productsPerSlice));
        if (!slice.isValid()) {
            if (ok) *ok = false;
            return {};
        }
        // In ascending id: the older product of two is the one kept.
        for (; !slice.atEnd(); slice.next()) {
            if (!trimBlanks(slice.text(u"pid"_s)).isEmpty()) continue; // an edit of its own listing
            const qint64 id = slice.number(u"id"_s);
            qint64 twin = 0;
            // A key already held gives the twin (only the first such key counts). A new key is
            // recorded for this product even after a match, so later products can match through
            // either key. Example: A(url u, look L1), B(url u, look L2), C(url v, look L2) makes B
            // a twin of A and C a twin of B.
            for (const QString& key : {sourceItemKey(slice.text(u"url"_s)), lookKey(slice.text(u"name1"_s), slice.text(u"pic"_s))}) {
                if (key.isEmpty()) continue;
                const auto found = first.constFind(key);
                if (found != first.constEnd() && twin == 0)
                    twin = *found;
                else if (found == first.constEnd())
                    first.insert(key, id);
            }
            if (twin > 0) twins.append(ListedTwin{id, trimBlanks(slice.text(u"name1"_s)), twin});
        }
    }
    return twins;
}

QString tickedTwinProblem(qint64 twinId) {
    return u"与同时选中的产品"_s + QString::number(twinId) + u"重复，重复上架会受到平台处罚"_s;
}

namespace {

// Groups of ids joined by shared keys, each group held by its root.
class IdGroups {
public:
    // Each id starts as its own root; the returned index is what join takes.
    qsizetype add(qint64 id) {
        ids_.append(id);
        parent_.append(parent_.size());
        return parent_.size() - 1;
    }
    void join(qsizetype a, qsizetype b) {
        a = root(a);
        b = root(b);
        // The smaller index becomes the root, so a group's root is its first-added member.
        if (a != b) parent_[std::max(a, b)] = std::min(a, b);
    }
    // Groups of two or more, in the order given.
    QList<QList<qint64>> groups() {
        // Groups are laid out in the order of their first member, and each group's members stay in
        // the order they were added.
        QHash<qsizetype, qsizetype> indexOfRoot;
        QList<QList<qint64>> out;
        for (qsizetype i = 0; i < ids_.size(); ++i) {
            const qsizetype r = root(i);
            auto found = indexOfRoot.constFind(r);
            if (found == indexOfRoot.constEnd()) {
                indexOfRoot.insert(r, out.size());
                out.append(QList<qint64>{ids_.at(i)});
            } else {
                out[*found].append(ids_.at(i));
            }
        }
        out.removeIf([](const QList<qint64>& group) { return group.size() < 2; });
        return out;
    }

private:
    qsizetype root(qsizetype i) {
        while (parent_.at(i) != i) {
            // Path halving: each visited node is pointed at its grandparent, shortening later
            // walks.
            parent_[i] = parent_.at(parent_.at(i));
            i = parent_.at(i);
        }
        return i;
    }
    QList<qint64> ids_;
    QList<qsizetype> parent_;
};

constexpr int rowsPerRead = 5000;

} // namespace

QList<QList<qint64>> twinGroups(Database& prod, bool* ok) {
    if (ok) *ok = true;
    IdGroups groups;
    QHash<QString, qsizetype> firstWithKey;
    // below starts above every id. Each row lowers it to the id just read, so the next read
    // continues beneath the last one.
    qint64 below = std::numeric_limits<qint64>::max();
    for (;;) {
        // Read newest first in slices, so a large account is never held whole.
        RecordSet rows = prod.query(u"select id, url, name1, pic from prod where id < ? order by id desc limit ?"_s,
                                    {below, rowsPerRead});
        if (!rows.isValid()) {
            if (ok) *ok = false;
            return {};
        }
        // An empty read means every row has been seen.
        if (rows.count() == 0) break;
        for (; !rows.atEnd(); rows.next()) {
            below = rows.number(u"id"_s);
            const qsizetype at = groups.add(below);
            for (const QString& key : {sourceItemKey(rows.text(u"url"_s)), lookKey(rows.text(u"name1"_s), rows.text(u"pic"_s))}) {
                if (key.isEmpty()) continue;
                const auto found = firstWithKey.constFind(key);
                // The first row with a key holds it, and later rows join its group. A shares a url
                // with B, and B shares a look with C, so A, B and C end up in one group.
                if (found == firstWithKey.constEnd())
                    firstWithKey.insert(key, at);
                else
                    groups.join(*found, at);
            }
        }
    }
    return groups.groups();
}

QString listedTwinsQuestion(const QList<ListedTwin>& twins) {
    constexpr int shownProducts = 5;
    QString text = QString::number(twins.size()) + u"个产品与已上架的产品重复，重复上架会受到平台处罚：\r\n"_s;
    // At most five products are listed. For seven twins the text says 7, lists five lines and then
    // adds "……".
    for (qsizetype i = 0; i < twins.size() && i < shownProducts; ++i)
        text += QString::number(twins.at(i).id) + u' ' + twins.at(i).title + u"（与已上架的产品"_s +
                QString::number(twins.at(i).twinId) + u"重复）\r\n"_s;
    if (twins.size() > shownProducts) text += u"……\r\n"_s;
    return text + u"\r\n是否仍然上传这些产品？选择“否”将只上传其他产品。"_s;
}

} // namespace velmora
