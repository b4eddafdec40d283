/*
 * Keeps the picture tools' undo history as plain-text lists, one per run folder named run-NNNNNN
 * under the account's undo folder. Each list line holds a change's before and after names, a copy
 * flag and the hash of the written file, and a final "#products" line holds the product ids.
 * readPictureRuns gathers the runs oldest first, and newPictureRunFolder numbers the next folder.
 * writePictureRun rewrites a list in one step, and pictureOrigin walks the runs backwards from a
 * current name to the file that started it.
 */
#include "pictures/picturehistory.h"

#include "backoffice/picturestore.h"
#include "common/filewrite.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace velmora {

namespace {

constexpr auto runListName = QLatin1StringView("run.txt");
constexpr auto productsTag = QLatin1StringView("#products");
// Exactly six digits; folders named otherwise are ignored both when reading runs and when
// numbering a new one.
const QRegularExpression runFolderName(u"^run-(\\d{6})$"_s);

// Hex SHA-1 of the file, the same form pictureHash gives, so the two compare directly; empty when
// the file cannot be opened.
QByteArray fileHash(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(&file);
    return hash.result().toHex();
}

// A folder without a readable list gives a run with no changes, which the callers drop.
PictureRun readRun(const QString& folder) {
    PictureRun run{folder, {}, {}};
    QFile file(pictureRunList(folder));
    if (!file.open(QIODevice::ReadOnly)) return run;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(u'\t');
        if (parts.size() == 2 && parts[0] == productsTag) {
            // An id that is not a number reads as 0.
            for (const QString& id : parts[1].split(u',', Qt::SkipEmptyParts))
                run.products.append(id.toLongLong());
            continue;
        }
        // A list of the earlier layout holds the names only.
        if ((parts.size() != 4 && parts.size() != 2) || !isBarePictureName(parts[0]) ||
            !isBarePictureName(parts[1]))
            continue;
        // A two-field line of the earlier layout gets copy false and an empty hash from value(),
        // and the empty hash later turns off pictureOrigin's changed-since check.
        run.changes.append({parts[0], parts[1], parts.value(2) == u"c"_s, parts.value(3).toLatin1()});
    }
    return run;
}

} // namespace

QByteArray pictureHash(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
}

// Run folders come sorted by name, and the six-digit zero padding makes that the numeric order, so
// the list is oldest first.
QList<PictureRun> readPictureRuns(const QString& undoFolder) {
    QList<PictureRun> runs;
    // The one run the earlier layout kept, in the folder itself, is the oldest.
    if (PictureRun earlier = readRun(undoFolder); !earlier.changes.isEmpty()) runs.append(std::move(earlier));
    const QStringList folders = QDir(undoFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : folders) {
        if (!runFolderName.match(name).hasMatch()) continue;
        PictureRun run = readRun(undoFolder + name + u'/');
        if (!run.changes.isEmpty()) runs.append(std::move(run));
    }
    return runs;
}

// Every folder matching the pattern counts, even one without a list, so numbers are never reused:
// with run-000007 present the new folder is run-000008.
QString newPictureRunFolder(const QString& undoFolder) {
    int last = 0;
    for (const QString& name : QDir(undoFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QRegularExpressionMatch match = runFolderName.match(name);
        if (match.hasMatch()) last = std::max(last, match.captured(1).toInt());
    }
    // Pads to six digits: 8 becomes "000008".
    const QString folder = undoFolder + u"run-%1/"_s.arg(last + 1, 6, 10, QChar(u'0'));
    return QDir().mkpath(folder) ? folder : QString();
}

QString pictureRunList(const QString& runFolder) {
    return runFolder + runListName;
}

// The line is before, after, "c" or "-", then the hex hash, separated by tabs; readRun reads it
// back as four fields.
QByteArray pictureChangeLine(const PictureChange& change) {
    return (change.before + u'\t' + change.after + u'\t' + (change.copy ? u"c"_s : u"-"_s) + u'\t').toUtf8() +
           change.hash + '\n';
}

// The products line goes last, after every change line.
QString writePictureRun(const PictureRun& run) {
    QByteArray text;
    for (const PictureChange& change : run.changes)
        text += pictureChangeLine(change);
    QStringList ids;
    for (qint64 id : run.products)
        ids.append(QString::number(id));
    text += (productsTag + u'\t' + ids.join(u',') + u'\n').toUtf8();
    return saveWholeFile(pictureRunList(run.folder), text);
}

// Follows the name back from the newest run to the oldest, taking each run's first change whose
// after is the current name. Example: run 1 turned a.png into a.jpg and run 2 rewrote a.jpg in
// place; for a.jpg the walk moves from run 2's kept a.jpg to run 1's kept a.png, giving name
// a.png.
PictureOrigin pictureOrigin(const QList<PictureRun>& runs, const QString& pictureFolder,
                            const QString& name) {
    PictureOrigin origin{pictureFolder + name, name, false};
    QString current = name;
    bool latest = true;
    for (auto run = runs.crbegin(); run != runs.crend(); ++run) {
        for (const PictureChange& change : run->changes) {
            if (change.after != current) continue;
            // Written anew since that run: the file as it is is the original.
            if (latest && !change.hash.isEmpty() && fileHash(pictureFolder + name) != change.hash)
                return origin;
            latest = false;
            // A kept file that is gone ends the walk with the origin found so far.
            if (!QFileInfo::exists(run->keptFile(change))) return origin;
            origin = {run->keptFile(change), change.before, true};
            current = change.before;
            break;
        }
    }
    return origin;
}

} // namespace velmora
