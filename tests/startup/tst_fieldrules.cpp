/*
 * Data-driven tests for normalizeValue, checkValue and roundedNumberText. Each field definition is
 * JSON text that json::parseDict reads. The normalize rows give the value that normalizeValue must
 * return and also write back into its argument. The check rows give the message checkValue
 * returns, or an empty string when the text passes. Decimal rounding is half to even on the number
 * as written, not on its binary double.
 */
#include "startup/fieldrules.h"

#include <QTest>

using namespace velmora;
using namespace Qt::StringLiterals;

namespace {

// Definitions shared by the rows below; from the rows that use it, lengths allows 5 to 8
// characters.
const QString lengths = u"{\"m\":1,\"o\":5,\"p\":8}"_s;
const QString forbidden = u"{\"m\":1,\"r\":\"free shipping|wholesale\"}"_s;
const QString singleByte = u"{\"m\":1,\"q\":1,\"n\":1,\"z\":\"none\"}"_s;
const QString decimal = u"{\"m\":2}"_s;
const QString whole = u"{\"m\":3}"_s;
const QString bounded = u"{\"m\":2,\"s\":1,\"t\":999}"_s;
const QString required = u"{\"m\":1,\"n\":1,\"z\":\"default\"}"_s;
const QString optional = u"{\"m\":1,\"n\":0,\"z\":\"default\"}"_s;
const QString oneLine = u"{\"m\":1,\"d\":110,\"p\":128}"_s;
const QString lines = u"{\"m\":1,\"d\":120,\"p\":128}"_s;

} // namespace

class TestFieldRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void normalize_data() {
        QTest::addColumn<QString>("definition");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        // Short text is padded with underscores up to the shortest length, so "abc" becomes
        // "abc__".
        QTest::newRow("too short padded") << lengths << u"abc"_s << u"abc__"_s;
        QTest::newRow("too long cut") << lengths << u"abcdefghij"_s << u"abcdefgh"_s;
        QTest::newRow("within lengths") << lengths << u"abcdef"_s << u"abcdef"_s;
        // The forbidden words match regardless of case, and only the matched text goes, so the
        // blanks on both sides of it stay and leave two spaces.
        QTest::newRow("forbidden removed, blanks kept")
            << forbidden << u"Dress FREE Shipping now"_s << u"Dress  now"_s;
        QTest::newRow("every forbidden match removed")
            << forbidden << u"wholesale dress wholesale"_s << u" dress "_s;
        QTest::newRow("double-byte removed") << singleByte << u"red 红色 dress"_s << u"red  dress"_s;
        // When every character is removed the result is empty, and the definition's fallback text
        // is not put in its place.
        QTest::newRow("only chinese gives empty, not z") << singleByte << u"红色连衣裙"_s << QString();
        // Only the control characters go; the "[0m" that follows the escape character is ordinary
        // text and stays.
        QTest::newRow("backspace and form feed dropped")
            << oneLine << u"Red\bdress\f 2024\x1b[0m"_s << u"Reddress 2024[0m"_s;
        QTest::newRow("one line drops tabs and line breaks")
            << oneLine << u"Red\tdress\r\nnew"_s << u"Reddressnew"_s;
        QTest::newRow("lines keep tabs and line breaks, drop the rest")
            << lines << u"Red\tdress\r\nnew\x7f\u0085"_s << u"Red\tdress\r\nnew"_s;
        // Control characters are removed before the length cut, so all four letters survive a
        // limit of 4.
        QTest::newRow("control characters before the length cut")
            << u"{\"m\":1,\"p\":4}"_s << u"\x01\x02\x03" u"abcd"_s << u"abcd"_s;

        QTest::newRow("leading point") << decimal << u".5"_s << u"0.5"_s;
        // 0.125 rounds down to the even digit 2, and 0.135 rounds up to the even digit 4.
        QTest::newRow("half to even down") << decimal << u"0.125"_s << u"0.12"_s;
        QTest::newRow("half to even up, decimal text") << decimal << u"0.135"_s << u"0.14"_s;
        // As a double, 2.675 lies just below the half, yet it rounds up because the decimal text
        // is used.
        QTest::newRow("2.675 is a decimal half") << decimal << u"2.675"_s << u"2.68"_s;
        QTest::newRow("above half") << decimal << u"1.2351"_s << u"1.24"_s;
        QTest::newRow("trailing zero dropped") << decimal << u"12.50"_s << u"12.5"_s;
        QTest::newRow("no decimals") << decimal << u"12.00"_s << u"12"_s;
        // 9.995 rounds half to even to 10.00, and dropping the trailing zeros gives "10".
        QTest::newRow("carry to integer") << decimal << u"9.995"_s << u"10"_s;
        QTest::newRow("negative half") << decimal << u"-0.5"_s << u"-0.5"_s;
        // -0.001 rounds to -0.00, which is written as "0" without a sign.
        QTest::newRow("negative rounding to zero") << decimal << u"-0.001"_s << u"0"_s;
        // The leading number is read and the rest of the text is ignored; text with no number
        // gives 0.
        QTest::newRow("number then letters") << decimal << u"12.345abc"_s << u"12.34"_s;
        QTest::newRow("leading blanks") << decimal << u"  7.10"_s << u"7.1"_s;
        QTest::newRow("no number") << decimal << u"abc"_s << u"0"_s;
        // Weights in kilograms keep three places: to the gram.
        const QString kilograms = u"{\"m\":2,\"places\":3,\"s\":0.001,\"t\":500}"_s;
        QTest::newRow("kilograms to the gram") << kilograms << u"0.467"_s << u"0.467"_s;
        // With three places 0.4665 is a half, and the even digit 6 keeps it at 0.466.
        QTest::newRow("kilograms, half a gram to even") << kilograms << u"0.4665"_s << u"0.466"_s;
        // 0.0004 rounds to 0.000 and is then raised to the smallest allowed value, 0.001.
        QTest::newRow("kilograms below a gram") << kilograms << u"0.0004"_s << u"0.001"_s;

        // Whole numbers also round half to even: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2.
        QTest::newRow("whole 2.5") << whole << u"2.5"_s << u"2"_s;
        QTest::newRow("whole 3.5") << whole << u"3.5"_s << u"4"_s;
        QTest::newRow("whole -2.5") << whole << u"-2.5"_s << u"-2"_s;
        QTest::newRow("whole large") << whole << u"123456789012.6"_s << u"123456789013"_s;

        // Values outside the bounds are clamped: 0 rises to 1 and 1500 falls to 999.
        QTest::newRow("below smallest") << bounded << u"0"_s << u"1"_s;
        QTest::newRow("above largest") << bounded << u"1500"_s << u"999"_s;
        QTest::newRow("within bounds") << bounded << u"15.678"_s << u"15.68"_s;

        QTest::newRow("required empty") << required << QString() << u"default"_s;
        QTest::newRow("optional empty") << optional << QString() << QString();
        // A fallback or a bound written with a leading point is normalized as well.
        QTest::newRow("z written with a point")
            << u"{\"m\":2,\"n\":1,\"z\":\".5\"}"_s << QString() << u"0.5"_s;
        QTest::newRow("s written with a point") << u"{\"m\":2,\"s\":\".5\"}"_s << u"0.1"_s << u"0.5"_s;
        // Without a value kind the text is left as it is, so "abc" is not padded even though a
        // shortest length is given.
        QTest::newRow("no value kind") << u"{\"o\":5,\"p\":2}"_s << u"abc"_s << u"abc"_s;
        QTest::newRow("value kind beyond int is no kind")
            << u"{\"m\":1e10,\"o\":5}"_s << u"abc"_s << u"abc"_s;
        // A length limit too large to apply switches that limit off rather than failing.
        QTest::newRow("shortest length beyond any field is off")
            << u"{\"m\":1,\"o\":2000000000}"_s << u"abc"_s << u"abc"_s;
        QTest::newRow("longest length beyond int is off")
            << u"{\"m\":1,\"o\":2,\"p\":1e300}"_s << u"abcdef"_s << u"abcdef"_s;
        // A longest length of one million still applies, so 1,000,001 characters are cut to
        // 1,000,000.
        QTest::newRow("longest length at the limit still cuts")
            << u"{\"m\":1,\"p\":1000000}"_s << QString(1'000'001, u'a') << QString(1'000'000, u'a');
    }

    void normalize() {
        QFETCH(QString, definition);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // The value is copied so the test can check both the returned text and the in-place change
        // against the same expectation.
        QString value = text;
        QCOMPARE(normalizeValue(value, json::parseDict(definition)), expected);
        QCOMPARE(value, expected); // changed in place as well
    }

    void check_data() {
        QTest::addColumn<QString>("definition");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");

        // The expected messages are compared literally, character for character.
        QTest::newRow("too short") << lengths << u"abc"_s << u"不能少于5个字符"_s;
        QTest::newRow("too long") << lengths << u"abcdefghij"_s << u"不能多于8个字符"_s;
        QTest::newRow("lengths fine") << lengths << u"abcdef"_s << QString();
        QTest::newRow("forbidden in other case")
            << forbidden << u"Dress FREE Shipping"_s << u"不能包含这些文本：free shipping或wholesale"_s;
        QTest::newRow("double-byte") << singleByte << u"red 红色"_s << u"不能包含中文字符"_s;
        QTest::newRow("control character") << oneLine << u"Red\bdress"_s << u"不能包含控制字符"_s;
        QTest::newRow("line break in one line") << oneLine << u"Red\ndress"_s << u"不能包含控制字符"_s;
        QTest::newRow("line break where lines are allowed") << lines << u"Red\r\ndress"_s << QString();
        // "free" is both too short and forbidden, and only the length message is reported, so the
        // length check comes first.
        QTest::newRow("length before forbidden")
            << u"{\"m\":1,\"o\":30,\"r\":\"free\"}"_s << u"free"_s << u"不能少于30个字符"_s;

        // checkValue rejects text that normalizeValue would repair, such as trailing letters or a
        // negative number.
        QTest::newRow("decimal with letters") << decimal << u"12.5abc"_s << u"请填写数字"_s;
        QTest::newRow("decimal negative") << decimal << u"-1"_s << u"请填写数字"_s;
        QTest::newRow("decimal fine") << decimal << u"12.5"_s << QString();
        QTest::newRow("whole negative") << whole << u"-3"_s << u"请填写整数"_s;
        QTest::newRow("whole with point") << whole << u"3.5"_s << u"请填写整数"_s;
        QTest::newRow("whole fine") << whole << u"35"_s << QString();

        QTest::newRow("above largest") << bounded << u"1500"_s << u"不能大于999"_s;
        // A value below the smallest is reported here, not raised to it.
        QTest::newRow("below smallest") << bounded << u"0.5"_s << u"不能小于1"_s;
        QTest::newRow("at largest") << bounded << u"999"_s << QString();

        QTest::newRow("required empty") << required << QString() << u"不能为空"_s;
        QTest::newRow("optional empty") << optional << QString() << QString();
        QTest::newRow("no value kind") << u"{\"o\":5}"_s << u"abc"_s << QString();
        QTest::newRow("value kind beyond int is no kind")
            << u"{\"m\":1e10,\"o\":5}"_s << u"abc"_s << QString();
        QTest::newRow("shortest length beyond any field is off")
            << u"{\"m\":1,\"o\":2000000000}"_s << u"abc"_s << QString();
        // Forbidden words match regardless of case beyond ASCII as well, so "CAFÉ" matches "café".
        QTest::newRow("forbidden non-ASCII word in capitals")
            << u"{\"m\":1,\"r\":\"café|thé\"}"_s << u"CAFÉ NOIR"_s << u"不能包含这些文本：café或thé"_s;
    }

    void check() {
        QFETCH(QString, definition);
        QFETCH(QString, text);
        QFETCH(QString, message);
        QCOMPARE(checkValue(text, json::parseDict(definition)), message);
    }

    void roundedText_data() {
        QTest::addColumn<double>("number");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("expected");

        QTest::newRow("zero") << 0.0 << 2 << u"0"_s;
        // Negative zero is written without a sign.
        QTest::newRow("negative zero") << -0.0 << 2 << u"0"_s;
        // The double 0.995 lies just below 0.995, yet it rounds to 1, so rounding follows the
        // number's short decimal text.
        QTest::newRow("0.995 carries") << 0.995 << 2 << u"1"_s;
        QTest::newRow("99.5 whole") << 99.5 << 0 << u"100"_s;
        // 98.5 is a half, and the even digit 8 keeps it at 98.
        QTest::newRow("98.5 whole") << 98.5 << 0 << u"98"_s;
        QTest::newRow("small") << 0.004 << 2 << u"0"_s;
        // Large numbers are written out in full digits, never with an exponent.
        QTest::newRow("plain digits for large numbers") << 1e21 << 0 << u"1000000000000000000000"_s;
        QTest::newRow("negative") << -1234.5678 << 2 << u"-1234.57"_s;
    }

    void roundedText() {
        QFETCH(double, number);
        QFETCH(int, decimals);
        QFETCH(QString, expected);
        QCOMPARE(roundedNumberText(number, decimals), expected);
    }
};

QTEST_APPLESS_MAIN(TestFieldRules)
#include "tst_fieldrules.moc"
