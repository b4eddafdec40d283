#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace velmora {

// Rows of capturing-group texts, one row per match, group 1 first.
using MatchTable = QList<QStringList>;

// Patterns are always case-insensitive; "$" matches only at the very end,
// "." never crosses CR or LF, and "\uXXXX" escapes are understood. An invalid
// pattern, or one that exceeds the match limit, counts as no match.
bool regexTest(const QString& text, const QString& pattern);
// Whether the pattern compiles; patterns served by configuration may not.
bool regexValid(const QString& pattern);
QString regexReplace(const QString& text, const QString& pattern, const QString& replacement);
// When nothing matches: one row of four empty texts (callers read row 1 blindly).
MatchTable regexMatches(const QString& text, const QString& pattern, bool all);
QString regexGroup(const QString& text, const QString& pattern, int n);

} // namespace velmora
