/*
 * Gives local pictures bare names inside a picture folder and rewrites img tags to use them.
 * storeHtmlPictures finds img tags by regex, skips web sources and passes each local source to
 * storeLocalPicture. That function accepts a file already directly in the folder, or copies an
 * outside file in under a CRC-32 name.
 */
#include "editor/editorpictures.h"

#include "common/charset.h"
#include "common/regex.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace velmora {

namespace {

bool isWebAddress(const QString& reference) {
    return regexTest(reference, u"^https?://.*"_s);
}

// A reference of the page may be a file:// address of a local picture.
QString localPath(const QString& reference) {
    if (reference.startsWith(u"file:"_s, Qt::CaseInsensitive)) return QUrl(reference).toLocalFile();
    return reference;
}

} // namespace

QString storeLocalPicture(const QString& reference, const QString& folder) {
    if (reference.isEmpty() || isWebAddress(reference)) return {};
    const QString path = localPath(reference);
    const QString folderPath = QDir::cleanPath(folder);
    const QString cleaned = QDir::cleanPath(QDir::fromNativeSeparators(path));
    QString name;
    bool inFolder = true;
    // The folder prefix is compared case-insensitively; a bare name with no slash is looked up in
    // the folder.
    if (cleaned.startsWith(folderPath + u"/"_s, Qt::CaseInsensitive))
        name = cleaned.mid(folderPath.size() + 1);
    else if (!path.contains(u'/') && !path.contains(u'\\'))
        name = path;
    else
        inFolder = false;
    if (inFolder) {
        // Only a plain file directly in the folder counts; "..", sub-folders and
        // anything that leaves the folder do not.
        if (name.contains(u'/') || name == u".."_s || name == u"."_s) return {};
        const QFileInfo stored(QDir(folderPath).filePath(name));
        return stored.isFile() ? name : QString();
    }
    const QFileInfo source(cleaned);
    if (!source.isFile()) return {};
    // Example: "C:/pics/Photo.JPG" gives ".jpg"; a file without a letters-only extension gets a
    // name with no extension.
    const QString extension = regexGroup(cleaned, u".*(\\.[a-z]+)($|\\?.*|#.*)"_s, 1).toLower();
    const QString stored = crc32Hex(cleaned) + extension;
    QDir().mkpath(folderPath);
    const QString target = QDir(folderPath).filePath(stored);
    if (QFileInfo(target).absoluteFilePath() == source.absoluteFilePath()) return stored;
    // The old target is removed first because QFile::copy does not overwrite an existing file.
    QFile::remove(target);
    if (!QFile::copy(cleaned, target)) return {};
    return stored;
}

QString storeHtmlPictures(const QString& html, const QString& folder) {
    QString result = html;
    const MatchTable tags =
        regexMatches(html, u"(<img.*?src *= *(['\"]?)([^\"'>]*?)\\2( [a-z]+.*?| *\\/)? *>)"_s, true);
    for (const QStringList& tag : tags) {
        // With no tag at all the table holds one empty row, which this skips.
        if (tag.value(0).isEmpty()) continue;
        const QString source = tag.value(2).trimmed();
        if (isWebAddress(source)) continue;
        const QString name = storeLocalPicture(source, folder);
        if (name.isEmpty())
            result.remove(tag.value(0));
        else
            result.replace(tag.value(2), name, Qt::CaseInsensitive);
    }
    return result;
}

} // namespace velmora
