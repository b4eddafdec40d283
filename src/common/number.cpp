#include "common/number.h"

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
    while (pos < n && isDigit(text[pos].unicode())) {
        number += char(text[pos].unicode());
        ++pos;
        ++digits;
    }
    if (pos < n && text[pos] == u'.') {
        number += '.';
        ++pos;
        while (pos < n && isDigit(text[pos].unicode())) {
            number += char(text[pos].unicode());
            ++pos;
            ++digits;
        }
    }
    if (digits == 0) return 0;

    // The exponent counts only when digits follow it: "2e" reads as 2.
    bool negativeExponent = false;
    if (pos < n && (text[pos] == u'e' || text[pos] == u'E')) {
        qsizetype p = pos + 1;
        bool expNegative = false;
        if (p < n && (text[p] == u'+' || text[p] == u'-')) {
            expNegative = text[p] == u'-';
            ++p;
        }
        if (p < n && isDigit(text[p].unicode())) {
            number += expNegative ? "e-" : "e";
            negativeExponent = expNegative;
            while (p < n && isDigit(text[p].unicode())) {
                number += char(text[p].unicode());
                ++p;
            }
        }
    }

    double value = 0;
    const char* first = number.data();
    const char* last = first + number.size();
    const auto [end, error] = std::from_chars(first, last, value);
    if (error == std::errc::result_out_of_range)
        value = negativeExponent ? 0.0 : std::numeric_limits<double>::infinity();
    else if (error != std::errc() || end != last)
        value = 0;
    return negative ? -value : value;
}

} // namespace velmora
