/*
 * Small text helpers: blank trimming, joining list items or dictionary keys, inverting a
 * dictionary and reading a file's size.
 */
#include "common/text.h"

#include <QFileInfo>

namespace velmora {

QString trimBlanks(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text[start] == u' ')
        ++start;
    while (end > start && text[end - 1] == u' ')
        --end;
    // When no blank was found the input itself is returned without calling mid().
    return start == 0 && end == text.size() ? text : text.mid(start, end - start);
}

QString joinItems(const QStringList& items, const QString& separator) {
    QString out;
    for (const QString& item : items) {
        // Because the check is on the output so far, an empty first item adds no separator: ["",
        // "a"] gives "a", while ["a", ""] gives "a,".
        if (!out.isEmpty()) out += separator;
        out += item;
    }
    return out;
}

QString joinItems(const Dict& dict, const QString& separator) {
    return joinItems(QStringList(dict.keys().cbegin(), dict.keys().cend()), separator);
}

Dict invertDictionary(const Dict& dict) {
    Dict inverted;
    for (qsizetype i = 0; i < dict.count(); ++i)
        inverted.set(trimBlanks(dict.valueAt(i).toText()), dict.keyAt(i));
    return inverted;
}

qint64 fileSize(const QString& path) {
    const QFileInfo info(path);
    // Missing, unreadable and non-file paths all give 0, the same as an empty file.
    return info.isFile() && info.isReadable() ? info.size() : 0;
}

} // namespace velmora
