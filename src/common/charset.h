#pragma once

#include <QByteArray>
#include <QString>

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

} // namespace velmora
