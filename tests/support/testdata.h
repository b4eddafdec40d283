#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace velmora::test {

// The bytes of a file under tests/data (VELMORA_TEST_DATA); empty when it
// cannot be read, so the suite's own checks fail.
inline QByteArray testData(const QString& relative) {
    QFile file(qEnvironmentVariable("VELMORA_TEST_DATA") + u'/' + relative);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The folder of real marketplace pages and pictures, read in place:
// VELMORA_REALDATA, else shared/realdata beside the source tree.
inline QString realDataFolder() {
    const QString set = qEnvironmentVariable("VELMORA_REALDATA");
    return set.isEmpty() ? qEnvironmentVariable("VELMORA_TEST_DATA") + QStringLiteral("/../../../shared/realdata") : set;
}

// The bytes of a file of the real data folder; empty when it cannot be read.
inline QByteArray realData(const QString& relative) {
    QFile file(realDataFolder() + u'/' + relative);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace velmora::test
