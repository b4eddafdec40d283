#include "common/scrambler.h"

namespace velmora {

namespace {

enum class Direction { Forward, Backward };

// Printable ASCII is shifted modulo 94 by the key character; everything else
// keeps its place unchanged. The first text character takes the second key
// character, so a one-character caller key starts with the suffix.
QString shift(const QString& text, const QString& key, const QString& suffix, Direction direction) {
    const QString effectiveKey = key + suffix;
    const qsizetype keyLength = effectiveKey.size();
    if (keyLength == 0) return text; // nothing to shift by

    QString out = text;
    for (qsizetype j = 0; j < out.size(); ++j) {
        const int c = out.at(j).unicode();
        if (c < 32 || c > 126) continue;
        const int k = effectiveKey.at((j + 1) % keyLength).unicode();
        int code;
        if (direction == Direction::Forward) {
            code = c + k - 64;
            if (code > 94) code -= 94;
        } else {
            code = c - k;
            if (code < 0) code += 94;
        }
        out[j] = QChar(char16_t(code + 32));
    }
    return out;
}

} // namespace

QString scramble(const QString& text, const QString& key, const QString& suffix) {
    return shift(text, key, suffix, Direction::Forward);
}

QString descramble(const QString& text, const QString& key, const QString& suffix) {
    return shift(text, key, suffix, Direction::Backward);
}

} // namespace velmora
