/*
 * Checks readNumber, which reads the longest number at the start of a text and gives 0 when there
 * is none. It also checks results that fall outside the range of a double. Each _data method fills
 * a table of texts and expected doubles, and its partner fetches one row and compares it with
 * QCOMPARE.
 */
#include "common/number.h"

#include <QTest>

#include <cmath>

using namespace velmora;
using namespace Qt::StringLiterals;

class TestNumber : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The rows mark where a number starts and stops. Leading whitespace and one sign are skipped,
    // and the first character that can't continue the number ends it. An exponent marker with no
    // digits after it is dropped, so "2e+" reads as 2. Texts that offer no digit, such as "-" or
    // ".", read as 0.
    void readNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");

        QTest::newRow("integer") << u"42"_s << 42.0;
        QTest::newRow("decimal point") << u"12.75"_s << 12.75;
        QTest::newRow("leading blanks") << u" \t\r\n 3.5"_s << 3.5;
        QTest::newRow("signs") << u"-7"_s << -7.0;
        QTest::newRow("plus sign") << u"+7.5"_s << 7.5;
        QTest::newRow("stops at the first other character") << u"12.5kg"_s << 12.5;
        // The comma ends the number rather than acting as a decimal mark, so "1,5" yields 1.
        QTest::newRow("comma is no separator") << u"1,5"_s << 1.0;
        QTest::newRow("second point ends it") << u"1.2.3"_s << 1.2;
        QTest::newRow("blank inside ends it") << u"1 2"_s << 1.0;
        QTest::newRow("exponent") << u"1.5e3x"_s << 1500.0;
        QTest::newRow("negative exponent") << u"25E-1"_s << 2.5;
        QTest::newRow("exponent without digits is left out") << u"2e"_s << 2.0;
        QTest::newRow("exponent sign without digits") << u"2e+"_s << 2.0;
        QTest::newRow("point first") << u".5"_s << 0.5;
        QTest::newRow("point last") << u"5."_s << 5.0;
        QTest::newRow("no number") << u"abc"_s << 0.0;
        QTest::newRow("empty") << QString() << 0.0;
        QTest::newRow("sign alone") << u"-"_s << 0.0;
        QTest::newRow("point alone") << u"."_s << 0.0;
        // Only ASCII digits count. Full-width digits end the number like any other letter, so
        // nothing is read.
        QTest::newRow("full-width digits are not digits") << u"１２"_s << 0.0;
        // An exponent too small for a double gives 0 rather than a failure.
        QTest::newRow("underflow") << u"1e-999"_s << 0.0;
    }

    void readNumber() {
        QFETCH(QString, text);
        QFETCH(double, expected);
        QCOMPARE(velmora::readNumber(text), expected);
    }

    // Beyond the range of a double: infinite when huge, 0 when tiny, judged
    // by the digits and the exponent together.
    void outOfRange_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");
        const double inf = std::numeric_limits<double>::infinity();
        // 400 zeros carry the magnitude far past the largest double (about 10^308) when they come
        // before the point. They carry it far below the smallest double when they come after it.
        const QString zeros(400, u'0');
        QTest::newRow("huge exponent") << u"1e999"_s << inf;
        QTest::newRow("huge exponent, negative") << u"-1e999"_s << -inf;
        // A 1 followed by 400 zeros is 10^400. The exponent -1 only brings it down to 10^399,
        // which is still infinite.
        QTest::newRow("many digits, small negative exponent") << u"1"_s + zeros + u"e-1"_s << inf;
        QTest::newRow("many digits, negative") << u"-1"_s + zeros + u"e-1"_s << -inf;
        QTest::newRow("many digits, no exponent") << u"1"_s + zeros << inf;
        QTest::newRow("many leading zeros in the fraction") << u"0."_s + zeros + u"1"_s << 0.0;
        // 0. followed by 400 zeros and a 1 is 10^-401. The e10 lifts it to 10^-391, which is still
        // below the smallest double, so the result is 0.
        QTest::newRow("tiny despite a positive exponent") << u"0."_s + zeros + u"1e10"_s << 0.0;
        // Zeros before the 1 add no magnitude, so this is 10^-999 and underflows to 0.
        QTest::newRow("leading zeros do not count") << zeros + u"1e-999"_s << 0.0;
    }

    void outOfRange() {
        QFETCH(QString, text);
        QFETCH(double, expected);
        QCOMPARE(velmora::readNumber(text), expected);
    }
};

QTEST_GUILESS_MAIN(TestNumber)
#include "tst_number.moc"
