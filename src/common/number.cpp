#include "common/number.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace velmora {

namespace {

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

bool isLeadingBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

} // namespace

double readNumber(QStringView text) {
    const qsizetype n = text.size();
    qsizetype pos = 0;
    while (pos < n && isLeadingBlank(text[pos].unicode()))
        ++pos;

    // Only ASCII characters make up the number, so a narrow copy feeds from_chars.
    std::string number;
    bool negative = false;
    if (pos < n && (text[pos] == u'+' || text[pos] == u'-')) {
        negative = text[pos] == u'-';
        ++pos;
    }
    qsizetype digits = 0;
    // Decimal magnitude of the first non-zero digit before the exponent is
    // applied: 0 for "1.5", 2 for "100", -1 for "0.5".
    qint64 magnitude = 0;
    bool nonZeroSeen = false;
    while (pos < n && isDigit(text[pos].unicode())) {
        const char digit = char(text[pos].unicode());
        number += digit;
        nonZeroSeen = nonZeroSeen || digit != '0';
        if (nonZeroSeen) ++magnitude;
        ++pos;
        ++digits;
    }
    --magnitude;
    if (pos < n && text[pos] == u'.') {
        number += '.';
        ++pos;
        while (pos < n && isDigit(text[pos].unicode())) {
            const char digit = char(text[pos].unicode());
            number += digit;
            if (!nonZeroSeen && digit == '0') --magnitude;
            nonZeroSeen = nonZeroSeen || digit != '0';
            ++pos;
            ++digits;
        }
    }
    if (digits == 0) return 0;

    // The exponent counts only when digits follow it: "2e" reads as 2.
    qint64 exponent = 0;
    if (pos < n && (text[pos] == u'e' || text[pos] == u'E')) {
        qsizetype p = pos + 1;
        bool expNegative = false;
        if (p < n && (text[p] == u'+' || text[p] == u'-')) {
            expNegative = text[p] == u'-';
            ++p;
        }
        if (p < n && isDigit(text[p].unicode())) {
            number += expNegative ? "e-" : "e";
            while (p < n && isDigit(text[p].unicode())) {
                number += char(text[p].unicode());
                // Held well inside 64 bits; any exponent this large is out of range anyway.
                exponent = std::min<qint64>(exponent * 10 + (text[p].unicode() - u'0'), 1'000'000'000);
                ++p;
            }
            if (expNegative) exponent = -exponent;
        }
    }

    double value = 0;
    const char* first = number.data();
    const char* last = first + number.size();
    const auto [end, error] = std::from_chars(first, last, value);
    // Too large or too small for a double: the sign of the overall magnitude
    // tells which ("1" + 400 zeros + "e-1" is huge, "1e-400" is tiny).
    if (error == std::errc::result_out_of_range)
        value = magnitude + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    else if (error != std::errc() || end != last)
        value = 0;
    return negative ? -value : value;
}

} // namespace velmora
