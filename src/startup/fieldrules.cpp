#include "startup/fieldrules.h"

#include "common/number.h"
#include "common/regex.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace velmora {

using namespace Qt::StringLiterals;

namespace {

enum ValueKind { TextKind = 1, DecimalKind = 2, WholeKind = 3 };

// Lengths beyond this are more than any field holds; honouring a shortest
// length of two billion would pad the text to gigabytes.
constexpr int longestLengthRule = 1'000'000;

// The rule's number cut to a whole number. A number no int can hold (1e10,
// not a number) is a broken rule and reads as 0, which turns the rule off.
int ruleNumber(const Dict& definition, const QString& key) {
    const double number = definition.value(key).toNumber();
    if (!(number > double(std::numeric_limits<int>::min()) - 1 &&
          number < double(std::numeric_limits<int>::max()) + 1))
        return 0;
    return int(number);
}

// A length rule ("o", "p"); one beyond any field's size is off as well.
int lengthRule(const Dict& definition, const QString& key) {
    const int length = ruleNumber(definition, key);
    return length <= longestLengthRule ? length : 0;
}

// A text box of several lines (kind 120) keeps tabs and line breaks; every
// other control character is dropped from a text field.
bool allowsLines(const Dict& definition) {
    return ruleNumber(definition, u"d"_s) == 120;
}

bool isDroppedControl(QChar c, bool lines) {
    const char16_t u = c.unicode();
    if (lines && (u == u'\t' || u == u'\r' || u == u'\n')) return false;
    return u < 0x20 || (u >= 0x7f && u <= 0x9f);
}

bool hasDroppedControl(const QString& text, bool lines) {
    return std::any_of(text.cbegin(), text.cend(), [lines](QChar c) { return isDroppedControl(c, lines); });
}

bool hasDoubleByte(const QString& text) {
    for (QChar c : text) {
        if (c.unicode() > 255) return true;
    }
    return false;
}

bool onlyCharacters(const QString& text, bool allowPoint) {
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < u'0' || u > u'9') && !(allowPoint && u == u'.')) return false;
    }
    return true;
}

// Adds one unit in the last place of a string of decimal digits.
void incrementDigits(std::string& digits) {
    for (auto i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    digits.insert(digits.begin(), '1');
}

} // namespace

// Rounds the shortest decimal text of the number rather than the binary
// double, so that halves are the halves the seller typed: 2.675 (stored as
// 2.67499999…) goes to 2.68, 0.125 to 0.12 and 0.135 to 0.14.
QString roundedNumberText(double number, int decimals) {
    if (!std::isfinite(number)) number = 0;
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::scientific);
    const std::string scientific(buffer, result.ptr);

    // "-d.ddde±xx" → sign, significant digits, exponent of the first digit.
    const bool negative = scientific.front() == '-';
    const auto ePos = scientific.find('e');
    std::string mantissa = scientific.substr(negative ? 1 : 0, ePos - (negative ? 1 : 0));
    mantissa.erase(std::remove(mantissa.begin(), mantissa.end(), '.'), mantissa.end());
    const int exponent = std::stoi(scientific.substr(ePos + 1));

    // Plain digits with the point after intDigits of them.
    std::string digits;
    int intDigits = exponent + 1;
    if (intDigits <= 0) {
        digits = std::string(size_t(1 - intDigits), '0') + mantissa;
        intDigits = 1;
    } else {
        digits = mantissa;
        if (int(digits.size()) < intDigits) digits.append(size_t(intDigits - int(digits.size())), '0');
    }

    const size_t keep = size_t(intDigits + decimals);
    if (digits.size() > keep) {
        const std::string rest = digits.substr(keep);
        digits.resize(keep);
        bool up = rest[0] > '5';
        if (rest[0] == '5') {
            const bool exactHalf = rest.find_first_not_of('0', 1) == std::string::npos;
            up = !exactHalf || (digits.back() - '0') % 2 == 1;
        }
        if (up) {
            const auto before = digits.size();
            incrementDigits(digits);
            if (digits.size() > before) ++intDigits;
        }
    } else {
        digits.append(keep - digits.size(), '0');
    }

    std::string integerPart = digits.substr(0, size_t(intDigits));
    std::string fraction = digits.substr(size_t(intDigits));
    integerPart.erase(0, std::min(integerPart.find_first_not_of('0'), integerPart.size() - 1));
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();

    std::string out = integerPart;
    if (!fraction.empty()) out += '.' + fraction;
    if (negative && out != "0") out.insert(out.begin(), '-');
    return QString::fromLatin1(out);
}

QString normalizeValue(QString& text, const Dict& definition) {
    const int kind = ruleNumber(definition, u"m"_s);

    if (text.isEmpty()) {
        if (ruleNumber(definition, u"n"_s) == 1) text = definition.text(u"z"_s);
    } else if (kind == TextKind) {
        const bool lines = allowsLines(definition);
        if (hasDroppedControl(text, lines))
            text.removeIf([lines](QChar c) { return isDroppedControl(c, lines); });
        const QString forbidden = definition.text(u"r"_s);
        if (!forbidden.isEmpty() && regexTest(text, forbidden))
            text = regexReplace(text, forbidden, QString());
        if (ruleNumber(definition, u"q"_s) == 1 && hasDoubleByte(text)) {
            QString kept;
            for (QChar c : std::as_const(text)) {
                if (c.unicode() <= 255) kept.append(c);
            }
            text = kept;
        }
        const int shortest = lengthRule(definition, u"o"_s);
        if (shortest > 0 && text.size() < shortest) text.append(QString(shortest - text.size(), u'_'));
        const int longest = lengthRule(definition, u"p"_s);
        if (longest > 0 && text.size() > longest) text.truncate(longest);
    } else if (kind == DecimalKind || kind == WholeKind) {
        // Decimal numbers keep two places unless the field names how many
        // ("places": weights in kilograms keep three, to the gram).
        const int places = ruleNumber(definition, u"places"_s);
        text = roundedNumberText(readNumber(text), kind == WholeKind ? 0 : places > 0 ? places : 2);
        const double number = readNumber(text);
        const double smallest = definition.value(u"s"_s).toNumber();
        const double largest = definition.value(u"t"_s).toNumber();
        if (smallest > 0 && number < smallest) text = definition.text(u"s"_s);
        if (largest > 0 && number > largest) text = definition.text(u"t"_s);
    }

    if (kind > 1 && text.startsWith(u'.')) text.prepend(u'0');
    return text;
}

QString checkValue(const QString& text, const Dict& definition) {
    const int kind = ruleNumber(definition, u"m"_s);

    if (text.isEmpty()) return ruleNumber(definition, u"n"_s) == 1 ? u"不能为空"_s : QString();

    if (kind == TextKind) {
        const int shortest = lengthRule(definition, u"o"_s);
        const int longest = lengthRule(definition, u"p"_s);
        const QString forbidden = definition.text(u"r"_s);
        if (shortest > 0 && text.size() < shortest)
            return u"不能少于"_s + QString::number(shortest) + u"个字符"_s;
        if (longest > 0 && text.size() > longest)
            return u"不能多于"_s + QString::number(longest) + u"个字符"_s;
        if (!forbidden.isEmpty() && regexTest(text, forbidden))
            return u"不能包含这些文本："_s + QString(forbidden).replace(u'|', u'或');
        if (ruleNumber(definition, u"q"_s) == 1 && hasDoubleByte(text)) return u"不能包含中文字符"_s;
        if (hasDroppedControl(text, allowsLines(definition))) return u"不能包含控制字符"_s;
        return QString();
    }

    if (kind == DecimalKind || kind == WholeKind) {
        if (kind == WholeKind && !onlyCharacters(text, false)) return u"请填写整数"_s;
        if (kind == DecimalKind && !onlyCharacters(text, true)) return u"请填写数字"_s;
        const double number = readNumber(text);
        const double smallest = definition.value(u"s"_s).toNumber();
        const double largest = definition.value(u"t"_s).toNumber();
        if (smallest > 0 && number < smallest) return u"不能小于"_s + definition.text(u"s"_s);
        if (largest > 0 && number > largest) return u"不能大于"_s + definition.text(u"t"_s);
    }
    return QString();
}

Dict lotDefinition(const Dict& fieldDefs, const QString& saleMethod) {
    Dict definition = fieldDefs.value(u"lotnum"_s).toDict();
    const QString method =
        saleMethod.isEmpty() ? fieldDefs.value(u"salemethod"_s).toDict().text(u"z"_s) : saleMethod;
    if (method != u"sell_by_lot"_s && definition.value(u"s"_s).toNumber() > 1) definition.set(u"s"_s, 1);
    return definition;
}

} // namespace velmora
