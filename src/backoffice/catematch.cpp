#include "backoffice/catematch.h"

#include "backoffice/category.h"
#include "common/progress.h"
#include "common/text.h"

#include <QSet>
#include <QStringList>

#include <optional>

using namespace Qt::StringLiterals;

namespace velmora {

LeafMatcher::LeafMatcher(Database& dataConn) : LeafMatcher(getLeafCates(dataConn)) {}

LeafMatcher::LeafMatcher(Dict leaves) : leaves_(std::move(leaves)), matcher_(leaves_) {}

QString LeafMatcher::leafFor(const QString& collectedCate) const {
    // The whole text is one part, and the best leaf is taken whatever its score.
    return matcher_.matchKeys(collectedCate, 1, 3350, u"|||"_s, QString(), false);
}

void matchCollectedCates(Database& dataConn, const LeafMatcher* leaves, Dict& collectedCates,
                         Dict& namPerCate, Dict& vaPerCate, Progress* progress) {
    if (progress) progress->showProgress(u"正在处理类目和属性，请稍候…"_s, int(collectedCates.count()), 0);
    QStringList ids;
    QSet<QString> seen;
    for (qsizetype i = 0; i < collectedCates.count(); ++i) {
        const QString& text = collectedCates.keyAt(i);
        const QString id = leaves ? leaves->leafFor(text) : text;
        collectedCates.valueAt(i) = id;
        const QString trimmed = trimBlanks(id);
        if (!seen.contains(trimmed)) {
            seen.insert(trimmed);
            ids.append(trimmed);
        }
        if (progress) progress->stepProgress(0.01);
    }
    loadCateAttrDicts(dataConn, ids, namPerCate, vaPerCate);
    if (progress) progress->hideProgress();
}

void matchCollectedCates(Database& dataConn, Dict& collectedCates, Dict& namPerCate, Dict& vaPerCate,
                         bool noMatch, Progress* progress) {
    std::optional<LeafMatcher> leaves;
    if (!noMatch) leaves.emplace(dataConn);
    matchCollectedCates(dataConn, leaves ? &*leaves : nullptr, collectedCates, namPerCate, vaPerCate,
                        progress);
}

} // namespace velmora
