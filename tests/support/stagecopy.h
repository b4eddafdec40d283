#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

namespace velmora::test {

// Copies the named folders of the staged program folder into target, made
// writable, so tests may change and compact what they copied without
// touching the stage. False when there is no stage or a copy fails.
inline bool copyStagedFolders(const QString& target, const QStringList& folders) {
    const QString stage = qEnvironmentVariable("VELMORA_STAGE");
    if (stage.isEmpty() || !QFileInfo::exists(stage + QStringLiteral("/data/sys.jpg"))) return false;
    for (const QString& folder : folders) {
        const QDir source(stage + u'/' + folder);
        if (!source.exists()) return false;
        QDirIterator it(source.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString copy = target + u'/' + folder + u'/' + source.relativeFilePath(file);
            QDir().mkpath(QFileInfo(copy).path());
            QFile::remove(copy);
            if (!QFile::copy(file, copy)) return false;
            QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::WriteOwner);
        }
    }
    return true;
}

// The staged data/ folder and an empty picture folder of the sample account.
inline bool copyStagedData(const QString& target) {
    return copyStagedFolders(target, {QStringLiteral("data")}) &&
           QDir().mkpath(target + QStringLiteral("/image/test"));
}

// The whole program folder: data, configuration, pictures and the skin (a
// build without windows stages no skin).
inline bool copyProgramFolder(const QString& target) {
    const bool skin = QFileInfo::exists(qEnvironmentVariable("VELMORA_STAGE") + QStringLiteral("/skin"));
    return copyStagedFolders(target, {QStringLiteral("data"), QStringLiteral("config"), QStringLiteral("image")}) &&
           (!skin || copyStagedFolders(target, {QStringLiteral("skin")}));
}

} // namespace velmora::test
