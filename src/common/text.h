#pragma once

#include "common/json.h"

#include <QString>
#include <QStringList>

namespace velmora {

// Removes leading and trailing U+0020 only; tabs and line breaks stay.
QString trimBlanks(const QString& text);

QString htmlDecode(const QString& text);
QString stripTags(const QString& text);
QString cleanHtml(const QString& html, bool keepRemotePictures);
QString formFieldValue(const QString& name, const QString& html);
QString urlEncode(const QString& text, bool encodeDoubleByte);
QString setQueryParam(const QString& url, const QString& name, const QString& value);

int editDistance(QStringView a, QStringView b);
int similarityPercent(QStringView a, QStringView b);
int matchScore(const QString& a, const QString& b, bool wordsOnly);
// keys → option texts; see KeyMatcher (keymatcher.h) for repeated matching
// against one dictionary.
QString matchKeys(const Dict& options, const QString& text, int forceBest, int threshold,
                  const QString& joiner, const QString& splitter, bool wordsOnly);

QString joinItems(const QStringList& items, const QString& separator);
QString joinItems(const Dict& dict, const QString& separator);
Dict invertDictionary(const Dict& dict);
qint64 fileSize(const QString& path);

// Returns after the given seconds on a monotonic clock, processing pending
// events meanwhile.
void waitSeconds(double seconds);

} // namespace velmora
