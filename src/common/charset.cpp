/*
 * Converts between bytes and text by charset name through ICU converters, and computes CRC-32
 * checksums with zlib. openConverter maps the program's names to ICU names and falls back to
 * UTF-8. The conversion functions release their converter on return, while GbkEncoder keeps one
 * GBK converter for its lifetime and resets it before each unit. crc32Hex hashes the GBK bytes of
 * a text and fileCrc32 the raw bytes of a file; both print the result through hex8.
 */
#include "common/charset.h"

#include <QFile>
#include <QFileInfo>

#include <unicode/ucnv.h>
#include <zlib.h>

#include <memory>

namespace velmora {
namespace {

struct ConverterCloser {
    // Lets unique_ptr release an ICU converter with ucnv_close when it goes out of scope.
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

bool isUnicodeName(const QString& charset) {
    return charset.compare(u"UNICODE", Qt::CaseInsensitive) == 0;
}

// The converter for a charset name. "UNICODE" is UTF-16 little-endian; GB2312
// is read as its superset GBK (code page 936), as web pages that declare it
// use GBK characters; an unknown name falls back to UTF-8.
ConverterPtr openConverter(const QString& charset) {
    QByteArray name = charset.trimmed().toLatin1();
    if (isUnicodeName(charset))
        name = "UTF-16LE";
    else if (name.compare("gb2312", Qt::CaseInsensitive) == 0 ||
             name.compare("x-gbk", Qt::CaseInsensitive) == 0)
        name = "gbk";
    UErrorCode error = U_ZERO_ERROR;
    // An empty name, or one ICU cannot open, ends in a UTF-8 converter.
    UConverter* converter = name.isEmpty() ? nullptr : ucnv_open(name.constData(), &error);
    if (!converter || U_FAILURE(error)) {
        ucnv_close(converter);
        error = U_ZERO_ERROR;
        converter = ucnv_open("UTF-8", &error);
    }
    return ConverterPtr(converter);
}

QString hex8(uLong crc) {
    // Zero-padded to eight upper-case hex digits, so a CRC of 0x1a2b reads 00001A2B.
    return QStringLiteral("%1").arg(quint32(crc), 8, 16, QLatin1Char('0')).toUpper();
}

} // namespace

QString bytesToText(const QByteArray& bytes, const QString& charset) {
    if (bytes.isEmpty()) return {};
    ConverterPtr converter = openConverter(charset);
    if (!converter) return {};
    // Most charsets give at most one UTF-16 unit per byte; the rare longer
    // result is converted again into a buffer of the size ICU reports.
    QString text(bytes.size() + 2, Qt::Uninitialized);
    UErrorCode error = U_ZERO_ERROR;
    int32_t written = ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(text.data()),
                                    int32_t(text.size()), bytes.constData(), int32_t(bytes.size()), &error);
    if (error == U_BUFFER_OVERFLOW_ERROR) {
        // On overflow, written holds the length ICU needed, and the buffer is regrown to that plus
        // two spare units.
        text.resize(written + 2);
        error = U_ZERO_ERROR;
        written = ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(text.data()), int32_t(text.size()),
                                bytes.constData(), int32_t(bytes.size()), &error);
    }
    if (U_FAILURE(error)) return {};
    // written leaves out the terminator and the unused buffer, so truncating drops both.
    text.truncate(written);
    // A byte-order mark is a marker of the file, not part of the text.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    return text;
}

QByteArray textToBytes(const QString& text, const QString& charset) {
    if (text.isEmpty()) return {};
    ConverterPtr converter = openConverter(charset);
    if (!converter) return {};
    UErrorCode error = U_ZERO_ERROR;
    // The first call, with no buffer, only measures: it reports U_BUFFER_OVERFLOW_ERROR with the
    // byte count, which is why that error is let through below.
    const int32_t needed =
        ucnv_fromUChars(converter.get(), nullptr, 0, reinterpret_cast<const UChar*>(text.utf16()),
                        int32_t(text.size()), &error);
    if (error != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(error)) return {};
    QByteArray bytes(needed, Qt::Uninitialized);
    error = U_ZERO_ERROR;
    // The measuring call leaves state in the converter, and resetting it makes the real conversion
    // start fresh.
    ucnv_reset(converter.get());
    ucnv_fromUChars(converter.get(), bytes.data(), needed, reinterpret_cast<const UChar*>(text.utf16()),
                    int32_t(text.size()), &error);
    // An exact-size buffer gets no terminating zero; ICU reports that as a warning, which
    // U_FAILURE does not count.
    if (U_FAILURE(error)) return {};
    return bytes;
}

QByteArray readFileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    // An unreadable file and an empty one both give empty bytes.
    return file.readAll();
}

QString crc32Hex(const QString& text) {
    const QByteArray bytes = textToBytes(text, QStringLiteral("GBK"));
    // crc32 with a null buffer returns zlib's starting value, which crc32_z then extends over the
    // bytes.
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32_z(crc, reinterpret_cast<const Bytef*>(bytes.constData()), size_t(bytes.size()));
    return hex8(crc);
}

QString fileCrc32(const QString& path, int chunkKiB) {
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) return {};
    // A chunkKiB of 0 or below is raised to 1, giving 1024-byte reads.
    const qint64 chunk = qint64(qMax(chunkKiB, 1)) * 1024;
    QByteArray buffer(chunk, Qt::Uninitialized);
    uLong crc = crc32(0L, Z_NULL, 0);
    for (;;) {
        const qint64 got = file.read(buffer.data(), chunk);
        // A read error gives empty text, as a missing or non-regular file does; a zero-byte read
        // marks the end.
        if (got < 0) return {};
        if (got == 0) break;
        crc = crc32_z(crc, reinterpret_cast<const Bytef*>(buffer.constData()), size_t(got));
    }
    return hex8(crc);
}

GbkEncoder::GbkEncoder() {
    UErrorCode error = U_ZERO_ERROR;
    converter_ = ucnv_open("gbk", &error);
    // On failure converter_ stays null, and every encode returns empty.
    if (U_FAILURE(error)) {
        ucnv_close(converter_);
        converter_ = nullptr;
        return;
    }
    // Report a character without a code instead of writing a substitute.
    ucnv_setFromUCallBack(converter_, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
}

GbkEncoder::~GbkEncoder() {
    ucnv_close(converter_);
}

QByteArray GbkEncoder::encode(char16_t unit) {
    if (!converter_) return {};
    // The converter keeps state between calls, so each unit starts from a reset one.
    ucnv_reset(converter_);
    char out[8];
    UErrorCode error = U_ZERO_ERROR;
    const UChar in[1] = {unit};
    const int32_t n = ucnv_fromUChars(converter_, out, int32_t(sizeof out), in, 1, &error);
    // With the stop callback, a unit GBK cannot map makes the conversion fail and yields empty
    // bytes.
    if (U_FAILURE(error) || n <= 0) return {};
    return QByteArray(out, n);
}

} // namespace velmora
