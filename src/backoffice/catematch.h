#pragma once

#include "common/json.h"
#include "common/keymatcher.h"

#include <QString>

namespace velmora {

class Database;
class Progress;

// The leaf categories of a run, read once and prepared for matching once:
// a collection or import run builds one and maps every collected category
// text with it.
class LeafMatcher {
public:
    // Reads every leaf of table cate.
    explicit LeafMatcher(Database& dataConn);
    // Leaf id -> path text.
    explicit LeafMatcher(Dict leaves);

    qsizetype leafCount() const { return leaves_.count(); }
    // The id of the leaf whose path scores best against the text, however low
    // the score; empty when no leaf scores at all; the text itself when there
    // are no leaves.
    QString leafFor(const QString& collectedCate) const;

    // The leaf a product title names, or empty: the title's product noun (its
    // last noun phrase: the last two words before "for", "with", a comma …,
    // words with digits left out) against the leaves' own names, taken only
    // when at least half their words are shared; among leaves of that name,
    // the one whose path shares most with the whole title.
    QString leafForTitle(const QString& title) const;

    // The product noun of an English title ("Silicone Phone Case for iPhone
    // 13" gives "Phone Case").
    static QString productNoun(const QString& title);

private:
    Dict leaves_;
    KeyMatcher matcher_;
    // Leaf id -> the leaf's own name (the last part of its path).
    Dict names_;
    KeyMatcher nameMatcher_;
};

// Replaces the value of every collected category text by the id of its leaf
// (by the text itself when leaves is null: the texts are ids already), then loads the nam and va
// dictionaries of the distinct ids into namPerCate and vaPerCate. Shows and
// steps the progress when one is given.
void matchCollectedCates(Database& dataConn, const LeafMatcher* leaves, Dict& collectedCates,
                         Dict& namPerCate, Dict& vaPerCate, Progress* progress);

// The same, reading the leaves for this one call (nothing is read with noMatch).
void matchCollectedCates(Database& dataConn, Dict& collectedCates, Dict& namPerCate, Dict& vaPerCate,
                         bool noMatch, Progress* progress);

} // namespace velmora
