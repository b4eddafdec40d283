#include "startup/installlayout.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace velmora {

namespace {

// Copies a folder tree; files already there are kept.
bool copyTree(const QString& from, const QString& to, QString* error) {
    if (!QDir().mkpath(to)) {
        *error = to;
        return false;
    }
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
        // Copies of the template's read-only files must be writable.
        if (!info.isDir())
            QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner | QFile::ReadOwner);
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
    QString failed;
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
    const QString folder = userProgramFolder();
    layOutUserProgramFolder(executableFolder, folder, nullptr);
    return folder;
}

} // namespace velmora
