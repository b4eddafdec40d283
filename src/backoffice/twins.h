#pragma once

#include <QList>
#include <QString>

namespace velmora {

class Database;

// A product about to become a new listing whose twin is already listed: a
// product of the account with a back-office id and the same source item
// (see sourceItemKey), or the same title and main picture.
struct ListedTwin {
    qint64 id = 0;
    QString title;
    qint64 twinId = 0;
};

// The twins of the products with these ids that have no listing yet, in
// ascending id.
QList<ListedTwin> listedTwins(Database& prod, const QList<qint64>& ids);

// The products with these ids, not listed yet, whose twin (by source item,
// or title and main picture) is an older one of them, also not listed: in
// ascending id, each with that older product as twinId. A file that cannot
// be read gives none and *ok false.
QList<ListedTwin> tickedTwins(Database& prod, const QList<qint64>& ids, bool* ok = nullptr);

// The check's problem of such a product:
// "与同时选中的产品N重复，重复上架会受到平台处罚".
QString tickedTwinProblem(qint64 twinId);

// Every group of two or more products of the account that share a source
// item or a title and main picture (a chain of such likenesses is one
// group): the newest group first, each group newest first. A file that
// cannot be read gives no groups and *ok false.
QList<QList<qint64>> twinGroups(Database& prod, bool* ok = nullptr);

// The question before such products are posted.
QString listedTwinsQuestion(const QList<ListedTwin>& twins);

} // namespace velmora
