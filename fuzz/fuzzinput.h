#pragma once

// Helpers shared by the fuzz targets: turning the fuzzer's bytes into texts.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <utility>

namespace velmora::fuzz {

inline QByteArray bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// The bytes as UTF-8 text (invalid sequences become U+FFFD).
inline QString utf8Text(const uint8_t* data, size_t size) {
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Splits the input at its first NUL byte: the part before it and the rest.
// Without a NUL the first part is empty.
inline std::pair<QString, QString> twoTexts(const uint8_t* data, size_t size) {
    size_t cut = 0;
    while (cut < size && data[cut] != 0)
        ++cut;
    if (cut == size) return {QString(), utf8Text(data, size)};
    return {utf8Text(data, cut), utf8Text(data + cut + 1, size - cut - 1)};
}

} // namespace velmora::fuzz

// Warnings of the code under test (an invalid pattern, a pattern that gave
// up) are expected here by the thousand; printing them would slow the run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}
