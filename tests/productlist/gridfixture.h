#pragma once

#include "common/json.h"
#include "startup/session.h"
#include "startup/connections.h"
#include "storage/records.h"
#include "support/stagecopy.h"
#include "support/scriptedinteraction.h"

#include <QFile>
#include <QTemporaryDir>

namespace velmora::test {

// A writable copy of the staged program folder (databases, the sample
// account's pictures, the configuration documents) with its connections
// open on the sample account "test" and the scripted Interaction attached.
class GridFixture {
public:
    GridFixture() : session(dir.path()) {
        ready = copyStagedFolders(dir.path(),
                                  {QStringLiteral("data"), QStringLiteral("image"), QStringLiteral("config")}) &&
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
            ids.append(saveProduct(session.prodConn, QString(), record, false));
        }
        return ids;
    }

    QTemporaryDir dir;
    Session session;
    ScriptedInteraction ui;
    bool ready = false;

private:
    Dict readDocument(const QString& relative) const {
        QFile file(dir.path() + u'/' + relative);
        if (!file.open(QIODevice::ReadOnly)) return {};
        return json::parseDict(QString::fromUtf8(file.readAll()));
    }
};

} // namespace velmora::test
