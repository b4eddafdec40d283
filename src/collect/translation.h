#pragma once

#include "common/json.h"

#include <QString>
#include <QStringList>

namespace velmora {

class Network;

// Collected Chinese texts are turned into English so that categories and
// attributes can be matched against the back office's English names.

// The word the Chinese marketplaces put between category names; it travels
// to the translation service as "/" and comes back as " >> ".
inline constexpr auto categorySeparatorWord = u"类目分隔符";

// An item's text with every Chinese run (outside img tags) replaced by a
// numbered placeholder "abc<n>cba"; runs[n - 1] is the text it stands for.
struct PlaceholderText {
    QString text;
    QStringList runs;
};
PlaceholderText replaceChineseRuns(const QString& text);

// Puts the translated parts (split at "abccba") in place of the
// placeholders; placeholders without a part stay as they are.
QString fillPlaceholders(const QString& text, const QStringList& parts);

// The concatenated first elements of the segments of the service's answer;
// empty when the answer is not of that form.
QString translatedText(const QString& answer);

// Translates every Chinese text of the item in one request to the service at
// translationHost; leaves the item unchanged when the service gives nothing
// usable.
void translateItem(Network& network, const QString& translationHost, Dict& item);

} // namespace velmora
