#pragma once

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace velmora::test {

// The bytes of a file under tests/data (VELMORA_TEST_DATA); empty when it
// cannot be read, so the suite's own checks fail.
inline QByteArray testData(const QString& relative) {
    QFile file(qEnvironmentVariable("VELMORA_TEST_DATA") + u'/' + relative);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The folder of real marketplace pages and other public data the suites read
// where it lies (VELMORA_REALDATA); nothing of it is kept in the repository.
inline QString realDataFolder() {
    return qEnvironmentVariable("VELMORA_REALDATA");
}

inline QString realDataPath(const QString& relative) {
    return realDataFolder() + u'/' + relative;
}

// The bytes of a file under the real data folder; empty when it is absent.
inline QByteArray realData(const QString& relative) {
    QFile file(realDataPath(relative));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QString realDataAbsent(const QString& relative) {
    return QStringLiteral("real data folder %1 is absent (%2 not found)").arg(realDataFolder(), relative);
}

} // namespace velmora::test

// Skips the test (in a data function: the whole test function) when a file of
// the real data folder is absent, naming the folder.
#define VELMORA_REQUIRE_REALDATA(relative)                                                                   \
    do {                                                                                                     \
        if (!QFileInfo::exists(velmora::test::realDataPath(relative)))                                       \
            QSKIP(qPrintable(velmora::test::realDataAbsent(relative)));                                      \
    } while (false)
