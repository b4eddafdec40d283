#pragma once

#include "startup/session.h"
#include "support/scriptedinteraction.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

namespace velmora::test {

// A writable copy of the staged program folder (data, configuration, skin and
// pictures), so that a test may change and compact its databases.
inline bool copyProgramFolder(const QString& target) {
    const QString stage = qEnvironmentVariable("VELMORA_STAGE");
    if (stage.isEmpty() || !QFileInfo::exists(stage + QStringLiteral("/data/sys.jpg"))) return false;
    for (const QString& folder : {QStringLiteral("data"), QStringLiteral("config"), QStringLiteral("skin"),
                                  QStringLiteral("image")}) {
        const QDir source(stage + u'/' + folder);
        QDirIterator it(source.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString copy = target + u'/' + folder + u'/' + source.relativeFilePath(file);
            QDir().mkpath(QFileInfo(copy).path());
            if (!QFile::copy(file, copy)) return false;
            QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::WriteOwner);
        }
    }
    return true;
}

// A session on a fresh program folder with scripted answers.
struct AppFixture {
    QTemporaryDir folder;
    ScriptedInteraction interaction;
    Session session{folder.path()};

    bool ready() {
        session.interaction = &interaction;
        return folder.isValid() && copyProgramFolder(folder.path());
    }
};

} // namespace velmora::test
