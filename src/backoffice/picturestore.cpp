/*
 * Stores product pictures in one account's folder, taken from web addresses, back-office
 * addresses, names already in the folder or local files, and rewrites description img tags to and
 * from those stored names. storePicture picks the route from the shape of the reference.
 * storeHtmlPictures runs each tag's source through it once and swaps the result into the tag,
 * while showHtmlPictures turns bare names back into full paths for display. Downloads and local
 * copies are kept only when their first bytes match a known picture signature, and back-office
 * downloads are remembered in table pic by address so each address is fetched once.
 */
#include "backoffice/picturestore.h"

#include "common/charset.h"
#include "common/http.h"
#include "common/network.h"
#include "common/progress.h"
#include "common/regex.h"
#include "common/text.h"
#include "startup/session.h"
#include "storage/database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace velmora {

namespace {

// Time limit in seconds handed to fetchFile for one download.
const int fetchSeconds = 30;

// Sixteen bytes cover every signature looksLikePicture tests, since WebP needs bytes 8 to 11; a
// file that cannot be opened gives empty bytes, which match none.
QByteArray fileHead(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.read(16);
}

// A number of 0 or less, or a store without progress, shows nothing, so callers can pass 0 to stay
// quiet.
void showPictureText(PictureStore& store, int number) {
    if (number > 0 && store.progress) store.progress->setProgressText(pictureProgressText(false, number));
}

// Fetches the address into a scratch folder beside the store and moves it in
// only once it has proved to be a picture, so that an error page never
// replaces a picture stored before under the same name.
QString downloadPicture(PictureStore& store, const QString& url) {
    if (!QDir().mkpath(store.folder)) return {};
    // The scratch folder lies inside store.folder, and QTemporaryDir deletes it with anything left
    // in it when the function returns, which is how a rejected download disappears.
    QTemporaryDir scratch(store.folder + u".fetch-XXXXXX"_s);
    if (!scratch.isValid()) return {};
    const QString name = fetchFile(store.network, url, scratch.path(), fetchSeconds);
    // The name fetchFile reports is used only when it has no folder part, since it is joined to
    // store.folder below.
    if (name.isEmpty() || !isBarePictureName(name)) return {};
    const QString fetched = scratch.path() + u'/' + name;
    if (!looksLikePicture(fileHead(fetched))) return {};
    const QString target = store.folder + name;
    // QFile::rename does not overwrite an existing file, so an older file of that name is removed
    // first; if the rename still fails the result is empty text.
    QFile::remove(target);
    if (!QFile::rename(fetched, target)) return {};
    return name;
}

// A name in the folder, when that file is there.
QString existingName(const PictureStore& store, const QString& name) {
    // Both checks are needed: a name such as ../x would otherwise point outside the folder.
    if (!isBarePictureName(name) || !QFileInfo(store.folder + name).isFile()) return {};
    return name;
}

QString copyLocalPicture(PictureStore& store, const QString& path) {
    const QFileInfo source(path);
    if (!source.isFile() || !looksLikePicture(fileHead(path))) return {};
    if (!QDir().mkpath(store.folder)) return {};
    const QString name = downloadFileName(path);
    const QString target = store.folder + name;
    // When the source already is the stored file, removing the target first would delete the
    // source, so its name is returned untouched.
    if (QFileInfo(target).canonicalFilePath() == source.canonicalFilePath()) return name;
    // QFile::copy refuses an existing target, hence the removal.
    QFile::remove(target);
    if (!QFile::copy(path, target)) return {};
    return name;
}

QString storeFromBackOffice(PictureStore& store, const QString& reference, int number) {
    // An address recorded before gives its stored name without any download; a recorded name with
    // a folder part gives empty text rather than a path.
    RecordSet known = store.picConn.query(u"select filename from pic where serverpath = ?"_s, {reference});
    if (!known.atEnd()) {
        const QString name = trimBlanks(known.text(u"filename"_s));
        return isBarePictureName(name) ? name : QString();
    }
    showPictureText(store, number);
    const QString name = downloadPicture(store, reference);
    if (name.isEmpty()) return {};
    // The row lets later calls find the picture by serverpath and keeps the stored file's CRC-32.
    store.picConn.exec(u"insert into pic (crc32, serverpath, filename) values (?, ?, ?)"_s,
                       {fileCrc32(store.folder + name), reference, name});
    return name;
}

} // namespace

QString pictureFolder(const QString& programFolder, const QString& account) {
    return normaliseFolder(programFolder) + u"image/"_s + account + u'/';
}

PictureStore pictureStore(Session& session, const QString& account) {
    const QString folder = pictureFolder(session.programFolder, account);
    QDir().mkpath(folder);
    return PictureStore{session.network, session.picConn, folder, session.progress};
}

bool isBarePictureName(const QString& name) {
    // The colon excludes drive forms such as C:a.jpg, which would leave the folder on Windows.
    if (name.isEmpty() || name == "."_L1 || name == ".."_L1) return false;
    return !name.contains(u'/') && !name.contains(u'\\') && !name.contains(u':');
}

bool looksLikePicture(const QByteArray& head) {
    return head.startsWith("\xFF\xD8\xFF") || head.startsWith("\x89PNG\r\n\x1A\n") ||
           head.startsWith("GIF87a") || head.startsWith("GIF89a") || head.startsWith("BM") ||
           (head.startsWith("RIFF") && head.mid(8, 4) == "WEBP");
}

QString pictureProgressText(bool upload, int number) {
    // For example, pictureProgressText(true, 3) gives 正在上传当前产品的第3张图片.
    return (upload ? u"正在上传当前产品的第"_s : u"正在下载当前产品的第"_s) + QString::number(number) +
           u"张图片"_s;
}

QString storePicture(PictureStore& store, const QString& given, bool fromBackOffice, int number,
                     LocalFiles localFiles) {
    // Back-office references go through table pic only; the routes below are for sources from
    // pages, the editor and the person.
    if (fromBackOffice) return storeFromBackOffice(store, given, number);

    // A page hands back local pictures as file: addresses; they are the files they name.
    const QString reference =
        given.startsWith(u"file:"_s, Qt::CaseInsensitive) ? QUrl(given).toLocalFile() : given;

    // A path inside the store, matched case-insensitively, is cut to what follows the folder:
    // <folder>a.jpg becomes a.jpg, while <folder>sub/a.jpg leaves sub/a.jpg, which existingName
    // refuses.
    if (reference.contains(store.folder, Qt::CaseInsensitive)) {
        QString name = reference;
        name.remove(store.folder, Qt::CaseInsensitive);
        return existingName(store, name);
    }
    // With no separator, the reference is taken as a name already in the folder.
    if (!reference.contains(u'/') && !reference.contains(u'\\')) return existingName(store, reference);
    if (regexTest(reference, u"^https?://.*"_s)) {
        showPictureText(store, number);
        return downloadPicture(store, reference);
    }
    // Any other path is a local file, copied only with LocalFiles::Allowed; otherwise the result
    // is empty text.
    if (localFiles == LocalFiles::Allowed) return copyLocalPicture(store, reference);
    return {};
}

QString storeHtmlPictures(PictureStore& store, const QString& html, bool fromBackOffice,
                          LocalFiles localFiles, RemotePictures remote) {
    // The closing quote must be the opening one.
    const MatchTable tags =
        regexMatches(html, u"(<img.*?src *= *(['\"]?)([^\"'>]*?)\\2( [a-z]+.*?| *\\/)? *>)"_s, true);
    // out is rewritten tag by tag, while the matches come from the unchanged html.
    QString out = html;
    // Results are kept per trimmed source, empty ones included, so a picture named by several tags
    // is fetched once and a failure is not retried.
    QHash<QString, QString> stored;
    int number = 0;
    for (const QStringList& row : tags) {
        if (row.size() < 3 || row[0].isEmpty()) continue;
        const QString& tag = row[0];
        const QString& source = row[2];
        // Counted before the Kept skip, so the progress number matches the tag's position in the
        // description.
        ++number;
        const QString reference = trimBlanks(source);
        if (remote == RemotePictures::Kept && regexTest(reference, u"^https?://.*"_s)) continue;
        auto known = stored.constFind(reference);
        if (known == stored.constEnd())
            known =
                stored.insert(reference, storePicture(store, reference, fromBackOffice, number, localFiles));
        const QString& name = known.value();
        if (name.isEmpty()) {
            // QString::replace changes every occurrence, so identical tags elsewhere are removed
            // as well.
            out.replace(tag, QString());
            continue;
        }
        // Only inside the tag: the same address may begin a longer one elsewhere.
        QString pointed = tag;
        pointed.replace(source, name, Qt::CaseInsensitive);
        out.replace(tag, pointed);
    }
    return out;
}

QString showHtmlPictures(const QString& html, const QString& folder) {
    // Unlike storeHtmlPictures, this pattern does not tie the closing quote to the opening one;
    // its first group is the whole src attribute with its quotes, which is swapped out below.
    const MatchTable tags =
        regexMatches(html, u"(<img.*?(src *= *['\"]?([^\"'>]*?)['\"]?)( [a-z]+.*?| *\\/)? *>)"_s, true);
    const QString fullFolder = normaliseFolder(folder);
    QString out = html;
    for (const QStringList& row : tags) {
        if (row.size() < 3 || row[0].isEmpty()) continue;
        const QString& tag = row[0];
        const QString& attribute = row[1];
        const QString& source = row[2];
        // A tag with an empty source would show nothing, so it is removed.
        if (source.isEmpty()) {
            out.replace(tag, QString());
            continue;
        }
        // Web addresses stay; only names of the folder point into it.
        if (source.contains("http"_L1) || !isBarePictureName(trimBlanks(source))) continue;
        QString shown = tag;
        // The attribute is replaced at its first position in the tag, always with double quotes:
        // <img src='a.jpg'> becomes <img src="<full folder>a.jpg">.
        const qsizetype at = shown.indexOf(attribute);
        shown.replace(at, attribute.size(), u"src=\""_s + fullFolder + trimBlanks(source) + u'"');
        out.replace(tag, shown);
    }
    return out;
}

} // namespace velmora
