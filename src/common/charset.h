#pragma once

#include <QByteArray>
#include <QString>

struct UConverter;

namespace velmora {

// Charset names as the program uses them ("GBK", "UTF-8", "UNICODE"), any case.
QString bytesToText(const QByteArray& bytes, const QString& charset);
// No byte-order mark is written.
QByteArray textToBytes(const QString& text, const QString& charset);
QByteArray readFileBytes(const QString& path);
// CRC-32 of the text's GBK bytes, 8 upper-case hex digits.
QString crc32Hex(const QString& text);
// CRC-32 of a file read in chunks of chunkKiB; empty for a missing file.
QString fileCrc32(const QString& path, int chunkKiB = 1024);

// Encodes single UTF-16 code units in the GBK code page (936), reusing one
// converter for a whole walk over a text.
class GbkEncoder {
public:
    GbkEncoder();
    ~GbkEncoder();
    GbkEncoder(const GbkEncoder&) = delete;
    GbkEncoder& operator=(const GbkEncoder&) = delete;

    // The code of the unit; empty when the code page has none for it.
    QByteArray encode(char16_t unit);

private:
    UConverter* converter_ = nullptr;
};

} // namespace velmora
