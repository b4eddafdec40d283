#pragma once

#include "storage/database.h"
#include "storage/productfilter.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace velmora {

// The statements the program runs on its tables, each with bound values.

// ---- prod ----

// Number of products the filter lets through.
qint64 countProducts(Database& db, const ProductFilter& filter);
// One page (from 1) of the filtered products, newest first.
RecordSet productPage(Database& db, const ProductFilter& filter, qint64 page, int pageSize = 30);
// Ids of all filtered products, newest first.
QList<qint64> productIds(Database& db, const ProductFilter& filter);
// Deletes all of them or none; on failure *failure, when given, says why,
// naming the file.
bool deleteProducts(Database& db, const QList<qint64>& ids, QString* failure = nullptr);
// The products with these ids, newest first.
RecordSet productsByIds(Database& db, const QList<qint64>& ids);
RecordSet productById(Database& db, qint64 id);
// The product with this back-office id.
RecordSet productByPid(Database& db, const QString& pid);
// checkstatus, pid and uploadstatus of every product known to the back office.
RecordSet uploadedProductStates(Database& db);
// id, the named columns and uploadstatus of these products in id order;
// columns the table lacks make the statement fail (an invalid set).
RecordSet productColumns(Database& db, const QStringList& columns, const QList<qint64>& ids);
struct ColumnValue {
    qint64 id;
    QString value;
};
// Writes one column of products and marks them changed since their last
// upload; false for a column the table lacks or a failed write.
bool setChangedProductColumn(Database& db, const QString& column, const QList<ColumnValue>& values);
// Every category id the products use.
QStringList productCategories(Database& db);

// ---- acc ----

RecordSet defaultAccounts(Database& db); // marked default and not deleted
RecordSet activeAccounts(Database& db);  // not deleted
QStringList activeAccountNames(Database& db);
RecordSet accountByName(Database& db, const QString& account);

// ---- valtxt ----

// The rows of one option list, in table order.
RecordSet optionRows(Database& db, const QString& listKey);

} // namespace velmora
