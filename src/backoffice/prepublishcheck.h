#pragma once

#include "backoffice/postrules.h"
#include "common/json.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace velmora {

class Session;

// "检查产品": every rule the back office or the upload applies to a product,
// checked locally before anything is posted, each problem in the seller's
// words.

// The columns a check reads.
QStringList checkedColumns();

// The check of one product.
struct ProductCheck {
    qint64 id = 0;
    QString title;
    QStringList problems; // empty: the product passes
    bool passed() const { return problems.isEmpty(); }
};

// Checks products one row at a time with what the account knows: the
// category tree, the attribute trees, the option lists (units, groups,
// freight templates), the picture folder and the field rules. Lookups are
// kept for the checker's lifetime, so one checker serves a whole run.
class ProductChecker {
public:
    explicit ProductChecker(Session& session);

    // The problems of a product row (column -> text, see checkedColumns).
    QStringList check(const Dict& row);

private:
    void checkCategory(const QString& cate, QStringList& problems);
    void checkAttributes(const QString& cate, const QString& attrText, QStringList& problems);
    void checkTexts(const Dict& row, QStringList& problems);
    void checkFreight(const QString& shiptemp, const QString& ship, QStringList& problems);
    void checkGroups(const QString& groups, QStringList& problems);
    void checkUnitAndLot(const Dict& row, QStringList& problems);

    Session& session_;
    PostRules rules_;
    Dict leaves_;                               // category id -> path text
    QHash<QString, List> attrTrees_;            // category id -> attribute tree
    QHash<QString, QStringList> attrProblems_;  // category + attr text -> problems
    QSet<QString> groupNames_;
};

// Checks the products with these ids, in ascending id; ids no product has
// are left out.
QList<ProductCheck> checkProducts(Session& session, const QList<qint64>& ids);

// How many of the checks failed.
int failedChecks(const QList<ProductCheck>& checks);

// "检查了N个产品，M个未通过检查。" or "检查了N个产品，全部通过检查。"
QString checkSummaryText(int checked, int failed);

// The failed products, one block each: "ID 标题" and a line per problem.
QString checkReportText(const QList<ProductCheck>& checks);

// [{"id": …, "title": …, "problems": […]}, …] of every checked product.
QString checkReportJson(const QList<ProductCheck>& checks);

} // namespace velmora
