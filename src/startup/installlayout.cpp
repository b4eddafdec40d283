/*
 * Decides where the program folder is: the executable's folder, or, for an installed copy marked
 * by a file beside the executables, a per-user folder under the generic data location that is laid
 * out from that template. Laying out copies the data and image trees when data/sys.jpg is not yet
 * there, and links config, skin and web into the template. It narrows permissions to the owner
 * both on every start and on each copied entry. programFolderOf ties these steps together and sets
 * the process umask before any file is made.
 */
#include "startup/installlayout.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>

namespace velmora {

namespace {

constexpr QFileDevice::Permissions ownerOnlyFile = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFileDevice::Permissions ownerOnlyFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// The user's folder and the databases in it (accounts, back-office
// passwords) are for the user alone; links into the template stay as they are.
void keepToTheUser(const QString& userFolder) {
    QFile::setPermissions(userFolder, ownerOnlyFolder);
    for (const auto tree : {QLatin1StringView("data"), QLatin1StringView("image")}) {
        const QString root = userFolder + u'/' + tree;
        // A linked tree belongs to the template and keeps its own permissions.
        if (QFileInfo(root).isSymLink()) continue;
        QFile::setPermissions(root, ownerOnlyFolder);
        // Only data is walked file by file; image gets just its own folder restricted.
        if (tree != QLatin1StringView("data")) continue;
        QDirIterator it(root,
                        QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile::setPermissions(path, it.fileInfo().isDir() ? ownerOnlyFolder : ownerOnlyFile);
        }
    }
}

// Copies a folder tree; files already there are kept.
bool copyTree(const QString& from, const QString& to, QString* error) {
    // Unlike in layOutUserProgramFolder, error is written without a null check here, so it must
    // point to a string.
    if (!QDir().mkpath(to)) {
        *error = to;
        return false;
    }
    QFile::setPermissions(to, ownerOnlyFolder);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                     QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + QDir(from).relativeFilePath(source).prepend(u'/');
        const QFileInfo info = it.fileInfo();
        const bool done = info.isDir() ? QDir().mkpath(target)
                                       : (QFileInfo::exists(target) || QFile::copy(source, target));
        if (!done) {
            *error = target;
            return false;
        }
        // Copies of the template's read-only files must be writable, and
        // are the user's alone.
        QFile::setPermissions(target, info.isDir() ? ownerOnlyFolder : ownerOnlyFile);
    }
    return true;
}

} // namespace

bool isInstalledTemplate(const QString& executableFolder) {
    return QFileInfo::exists(executableFolder + u'/' + installedTemplateMarker);
}

QString userProgramFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1StringView("/velmora");
}

bool layOutUserProgramFolder(const QString& templateFolder, const QString& userFolder, QString* error) {
    if (!QDir().mkpath(userFolder)) {
        if (error) *error = userFolder;
        return false;
    }
    // This runs before any copy, so a folder laid out before is tightened on every start; on a
    // first start only the user folder itself exists yet.
    keepToTheUser(userFolder);
    QString failed;
    // data/sys.jpg marks an earlier layout; when it is present, neither tree is copied again, not
    // even files missing from it.
    const bool laidOut = QFileInfo::exists(userFolder + QLatin1StringView("/data/sys.jpg"));
    for (const auto copied : {QLatin1StringView("data"), QLatin1StringView("image")}) {
        if (laidOut) break;
        if (!copyTree(templateFolder + u'/' + copied, userFolder + u'/' + copied, &failed)) {
            if (error) *error = failed;
            return false;
        }
    }
    for (const auto linked : {QLatin1StringView("config"), QLatin1StringView("skin"), QLatin1StringView("web")}) {
        const QString link = userFolder + u'/' + linked;
        const QString target = templateFolder + u'/' + linked;
        // isSymLink catches a dangling link, which exists() reports as missing; a template without
        // that folder gets no link.
        if (QFileInfo(link).exists() || QFileInfo(link).isSymLink() || !QFileInfo::exists(target)) continue;
        if (!QFile::link(target, link)) {
            if (error) *error = link;
            return false;
        }
    }
    return true;
}

QString programFolderOf(const QString& executableFolder) {
    if (!isInstalledTemplate(executableFolder)) return executableFolder;
    // Whatever the installed program writes is the user's alone.
    ::umask(S_IRWXG | S_IRWXO);
    const QString folder = userProgramFolder();
    // The result is ignored: a failed layout still returns the user folder.
    layOutUserProgramFolder(executableFolder, folder, nullptr);
    return folder;
}

} // namespace velmora
