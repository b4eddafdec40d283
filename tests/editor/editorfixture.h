#pragma once

#include "productlist/gridfixture.h"

#include <QFile>

namespace velmora::test {

// The grid fixture (program folder copy, sample account "test", field
// definitions and settings) with the skin and the carriers as well, which the
// editor's controls read.
class EditorFixture : public GridFixture {
public:
    EditorFixture() {
        ready = ready && copyStagedFolders(dir.path(), {QStringLiteral("skin")});
        QFile carriers(dir.path() + QStringLiteral("/config/carriers.json"));
        if (carriers.open(QIODevice::ReadOnly))
            session.carrierDefs = json::parseDict(QString::fromUtf8(carriers.readAll()));
        ready = ready && !session.carrierDefs.isEmpty() && !session.fieldDefs.isEmpty();
    }

    Dict def(const QString& fieldId) const { return session.fieldDefs.value(fieldId).toDict(); }
};

} // namespace velmora::test
