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

} // namespace velmora::test
