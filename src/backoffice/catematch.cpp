#include "backoffice/catematch.h"

#include "backoffice/category.h"
#include "common/progress.h"
#include "common/text.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace velmora {

LeafMatcher::LeafMatcher(Database& dataConn) : LeafMatcher(getLeafCates(dataConn)) {}

namespace {

// A title's leaf is taken when at least half of the words of its product noun
// and of the leaf's name are shared (KeyMatcher's word overlap, in hundredths
// of a percent).
constexpr int titleLeafThreshold = 5000;

// Words in their singular ("Cases" and "Case", "Watches" and "Watch" match).
QString singular(const QString& text) {
    QStringList words;
    for (QString word : text.split(u' ', Qt::SkipEmptyParts)) {
        const QString lower = word.toLower();
        if (lower.endsWith(u"ches"_s) || lower.endsWith(u"shes"_s) || lower.endsWith(u"xes"_s) ||
            lower.endsWith(u"sses"_s))
            word.chop(2);
        else if (lower.size() > 3 && lower.endsWith(u's') && !lower.endsWith(u"ss"_s))
            word.chop(1);
        words.append(word);
    }
    return words.join(u' ');
}

// Leaf id -> its own name (the last part of its path), in the singular.
Dict leafNames(const Dict& leaves) {
    Dict names;
    for (qsizetype i = 0; i < leaves.count(); ++i)
        names.set(leaves.keyAt(i), singular(trimBlanks(leaves.valueAt(i).toText().section(u">>"_s, -1))));
    return names;
}

} // namespace

LeafMatcher::LeafMatcher(Dict leaves)
    : leaves_(std::move(leaves)), matcher_(leaves_), names_(leafNames(leaves_)), nameMatcher_(names_) {}

QString LeafMatcher::productNoun(const QString& title) {
    static const QRegularExpression qualifier(
        u"\\s+(?:for|with|compatible|fits|fit|in|of|to|from)\\s+|[,;(\\[|/]|\\s-\\s"_s,
        QRegularExpression::CaseInsensitiveOption);
    const QString head = title.section(qualifier, 0, 0);
    QStringList words;
    for (const QString& word : head.split(u' ', Qt::SkipEmptyParts)) {
        const bool digits = std::any_of(word.cbegin(), word.cend(), [](QChar c) { return c.isDigit(); });
        if (!digits) words.append(word);
    }
    return words.mid(std::max<qsizetype>(0, words.size() - 2)).join(u' ');
}

QString LeafMatcher::leafForTitle(const QString& title) const {
    if (leaves_.isEmpty()) return QString();
    const QString noun = singular(productNoun(title));
    if (noun.isEmpty()) return QString();
    const KeyMatcher::Best found = nameMatcher_.bestFor(noun, false);
    if (found.index < 0 || found.score < titleLeafThreshold) return QString();
    // Leaves of the same name under other parents: the path nearest the title.
    const QString name = names_.valueAt(found.index).toText();
    Dict sameName;
    for (qsizetype i = 0; i < names_.count(); ++i)
        if (names_.valueAt(i).toText() == name) sameName.set(names_.keyAt(i), leaves_.value(names_.keyAt(i)));
    if (sameName.count() == 1) return names_.keyAt(found.index);
    const KeyMatcher::Best path = KeyMatcher(sameName).bestFor(title, false);
    return sameName.keyAt(path.index >= 0 ? path.index : 0);
}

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
