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

// The question before such products are posted.
QString listedTwinsQuestion(const QList<ListedTwin>& twins);

} // namespace velmora
