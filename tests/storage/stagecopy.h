#pragma once

#include "startup/session.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

namespace velmora::test {

// A writable program folder for one test: the staged data/ folder copied
// into a temporary folder, so tests never change the staged files.
inline bool copyStagedData(const QString& target) {
    const QString stage = qEnvironmentVariable("VELMORA_STAGE");
    const QDir source(QDir(stage + QStringLiteral("/data")).absolutePath());
    if (stage.isEmpty() || !source.exists()) return false;
    QDirIterator it(source.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString copy = target + QStringLiteral("/data/") + source.relativeFilePath(file);
        QDir().mkpath(QFileInfo(copy).path());
        QFile::remove(copy);
        if (!QFile::copy(file, copy)) return false;
        QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::WriteOwner);
    }
    return QDir().mkpath(target + QStringLiteral("/image/test"));
}

} // namespace velmora::test
