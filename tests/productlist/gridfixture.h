#pragma once

#include "common/json.h"
#include "startup/session.h"
#include "storage/connections.h"
#include "storage/records.h"
#include "storage/stagecopy.h"
#include "support/scriptedinteraction.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace velmora::test {

// A writable copy of the staged program folder (databases, the sample
// account's pictures, the configuration documents) with its connections
// open on the sample account "test" and the scripted Interaction attached.
class GridFixture {
public:
    GridFixture() : session(dir.path()) {
        const QString stage = qEnvironmentVariable("VELMORA_STAGE");
        ready = copyStagedData(dir.path()) &&
                copyFolder(stage + QStringLiteral("/image/test"), QStringLiteral("image/test")) &&
                copyFolder(stage + QStringLiteral("/config"), QStringLiteral("config")) &&
                openConnections(session) && session.curAccount == QStringLiteral("test");
        session.fieldDefs = readDocument(QStringLiteral("config/fields.json"));
        session.settingsDoc = readDocument(QStringLiteral("config/settings.json"));
        session.interaction = &ui;
    }

    // Adds products titled "<prefix> 1" … "<prefix> n"; returns their ids.
    QList<qint64> addProducts(const QString& prefix, int n, const Dict& extra = Dict()) {
        QList<qint64> ids;
        for (int i = 1; i <= n; ++i) {
            Dict record = extra;
            record.set(QStringLiteral("name1"), QString(prefix + u' ' + QString::number(i)));
            ids.append(saveProduct(session, QString(), record, false));
        }
        return ids;
    }

    QTemporaryDir dir;
    Session session;
    ScriptedInteraction ui;
    bool ready = false;

private:
    bool copyFolder(const QString& from, const QString& to) {
        const QDir source(from);
        const QString target = dir.path() + u'/' + to;
        QDir().mkpath(target);
        for (const QString& name : source.entryList(QDir::Files)) {
            QFile::remove(target + u'/' + name);
            if (!QFile::copy(source.filePath(name), target + u'/' + name)) return false;
        }
        return source.exists();
    }

    Dict readDocument(const QString& relative) const {
        QFile file(dir.path() + u'/' + relative);
        if (!file.open(QIODevice::ReadOnly)) return {};
        return json::parseDict(QString::fromUtf8(file.readAll()));
    }
};

} // namespace velmora::test
