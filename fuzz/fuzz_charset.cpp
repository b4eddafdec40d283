// Charset conversion of any bytes. UTF-8 and UTF-16 texts written back to
// bytes read again as the same text.

#include "common/charset.h"
#include "fuzzinput.h"

#include <cstdlib>

using namespace velmora;

namespace {

void checkRoundTrip(const QByteArray& input, const QString& charset) {
    const QString text = bytesToText(input, charset);
    // A second byte-order mark at the start is dropped on the next reading.
    if (text.startsWith(QChar(0xFEFF))) return;
    if (bytesToText(textToBytes(text, charset), charset) != text) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input = fuzz::bytes(data, size);
    checkRoundTrip(input, QStringLiteral("UTF-8"));
    checkRoundTrip(input, QStringLiteral("UNICODE"));

    const QString gbk = bytesToText(input, QStringLiteral("GBK"));
    textToBytes(gbk, QStringLiteral("GBK"));
    crc32Hex(gbk);
    GbkEncoder encoder;
    for (QChar c : gbk)
        encoder.encode(c.unicode());
    return 0;
}
