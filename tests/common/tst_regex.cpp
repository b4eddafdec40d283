/*
 * Tests the shared regex helpers. Patterns match without regard to case, ^ and $ anchor to the
 * whole text, and the dot stops at CR and LF. Each _data method fills a table and its partner runs
 * one row. A pattern that is invalid or backtracks without end must log a warning, which the test
 * announces with ignoreMessage. The realPage rows read a saved product page from the real data
 * folder and are skipped when it is absent.
 */
#include "common/regex.h"
#include "support/testdata.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace velmora;
using namespace Qt::StringLiterals;

class TestRegex : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void test_data();
    void test();
    void catastrophicPatternCountsAsNoMatch();
    void replace_data();
    void replace();
    void matches_data();
    void matches();
    void group_data();
    void group();
    void realPage_data();
    void realPage();
};

void TestRegex::test_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("expected");

    QTest::newRow("case-insensitive") << u"<TITLE>Shop</TITLE>"_s << u"<title>(.*?)</title>"_s << true;
    QTest::newRow("class ranges ignore case") << u"ABC"_s << u"^[a-c]+$"_s << true;
    // $ matches only at the very end of the text, not just before a final line break.
    QTest::newRow("$ not before a final line break") << u"abc\n"_s << u"abc$"_s << false;
    QTest::newRow("$ at the very end") << u"x\nabc"_s << u"abc$"_s << true;
    QTest::newRow("^ not after a line break") << u"x\nabc"_s << u"^abc"_s << false;
    QTest::newRow("dot does not cross LF") << u"a\nb"_s << u"a.b"_s << false;
    QTest::newRow("dot does not cross CR") << u"a\rb"_s << u"a.b"_s << false;
    QTest::newRow("dot crosses tab") << u"a\tb"_s << u"a.b"_s << true;
    QTest::newRow("lazy dot stops at line end") << u"<b>x\ny</b>"_s << u"<b>.*?</b>"_s << false;
    QTest::newRow("\\u escape") << u"价格 中文"_s << u"\\u4E2D\\u6587"_s << true;
    QTest::newRow("\\u escape ASCII") << u"A"_s << u"^\\u0041$"_s << true;
    // [^] is a negated empty class, so it matches any character, line breaks included, unlike the
    // dot.
    QTest::newRow("[^] is any character") << u"a\nb"_s << u"a[^]b"_s << true;
    // A back-reference to a group that took no part matches the empty string, so "b" still
    // matches.
    QTest::newRow("unset back-reference matches empty") << u"b"_s << u"^(a)?\\1b$"_s << true;
    // An unpaired surrogate counts as one character for the dot and doesn't make the match fail.
    QTest::newRow("lone surrogate in text") << u"a"_s + QChar(0xD800) + u"b"_s << u"^a.b$"_s << true;
    QTest::newRow("non-ASCII capital matches small") << u"é"_s << u"É"_s << true;
    QTest::newRow("non-ASCII small matches capital") << u"CAFÉ"_s << u"^café$"_s << true;
    QTest::newRow("Cyrillic ignores case") << u"ПРИВЕТ"_s << u"привет"_s << true;
    QTest::newRow("non-ASCII class ignores case") << u"Ü"_s << u"^[ü]$"_s << true;
    QTest::newRow("\\u escape ignores case") << u"é"_s << u"\\u00C9"_s << true;
    QTest::newRow("\\w stays ASCII") << u"é"_s << u"\\w"_s << false;
    QTest::newRow("lone surrogate beside non-ASCII") << u"É"_s + QChar(0xD800) << u"^é.$"_s << true;
    QTest::newRow("lone surrogate in pattern") << u"a"_s + QChar(0xDC00) << u"a\\uDC00"_s << true;
    QTest::newRow("invalid pattern") << u"((("_s << u"((("_s << false;
    QTest::newRow("no match") << u"abc"_s << u"d"_s << false;
}

void TestRegex::test() {
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(bool, expected);
    // The invalid pattern logs a warning. ignoreMessage marks it as expected, and the test fails
    // if that warning never appears.
    if (pattern == u"(((")
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Invalid regular expression"_s));
    QCOMPARE(regexTest(text, pattern), expected);
}

void TestRegex::catastrophicPatternCountsAsNoMatch() {
    // 40 a's followed by a b force (a+)+$ to try every way of splitting the run, a number that
    // grows exponentially. The helper must stop, log "gave up" and report no match.
    const QString text = QString(40, u'a') + u'b';
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"gave up"_s));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!regexTest(text, u"(a+)+$"_s));
    // The bound is loose on purpose: it only has to tell giving up apart from hanging.
    QVERIFY2(clock.elapsed() < 10'000, "a catastrophic pattern must give up, not hang");
    // An ordinary pattern over a large page still matches.
    const QString page = QString(500'000, u'x') + u"<title>found</title>"_s + QString(500'000, u'y');
    QCOMPARE(regexGroup(page, u"<title>(.*?)</title>"_s, 1), u"found"_s);
}

void TestRegex::replace_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("expected");

    // $1 and $2 insert the groups, so the digits on each side of the point trade places.
    QTest::newRow("group reference") << u"price: 12.50"_s << u"(\\d+)\\.(\\d+)"_s << u"$2/$1"_s
                                     << u"price: 50/12"_s;
    QTest::newRow("every match, any case") << u"A-a-A"_s << u"a"_s << u"x"_s << u"x-x-x"_s;
    // $$ writes one literal dollar sign, and $1 then adds the digit, giving "$5".
    QTest::newRow("dollar dollar") << u"5"_s << u"(\\d)"_s << u"$$$1"_s << u"$5"_s;
    // Each alternative sets only one group, and the group that took no part inserts nothing. Each
    // match therefore yields a single bracketed letter.
    QTest::newRow("group that took no part") << u"ab"_s << u"(a)|(b)"_s << u"[$1$2]"_s << u"[a][b]"_s;
    QTest::newRow("missing group stays literal") << u"ab"_s << u"(a)"_s << u"$2"_s << u"$2b"_s;
    // With only one group, $10 is read as $1 followed by a literal 0.
    QTest::newRow("one digit when two-digit group missing") << u"ab"_s << u"(a)"_s << u"$10"_s << u"a0b"_s;
    QTest::newRow("whole match") << u"ab"_s << u"b"_s << u"<$&>"_s << u"a<b>"_s;
    // An empty match at each position inserts the replacement and then steps one character on.
    // This puts a dash before, between and after the letters.
    QTest::newRow("empty matches advance") << u"abc"_s << u"x*"_s << u"-"_s << u"-a-b-c-"_s;
    // a* takes all three letters, then matches empty once at the end, which gives two replacements
    // and not more.
    QTest::newRow("empty match after a match") << u"aaa"_s << u"a*"_s << u"X"_s << u"XX"_s;
    QTest::newRow("no match") << u"abc"_s << u"z"_s << u"y"_s << u"abc"_s;
    QTest::newRow("strip line breaks") << u"a\r\nb\tc"_s << u"[\\f\\n\\r\\t\\v]"_s << QString() << u"abc"_s;
    QTest::newRow("non-ASCII in any case") << u"Café CAFÉ"_s << u"é"_s << u"e"_s << u"Cafe CAFe"_s;
    // Stepping past an empty match moves over a whole surrogate pair, so no dash lands between its
    // two halves.
    QTest::newRow("empty matches keep surrogate pairs whole")
        << u"a\U0001F600"_s << u"x*"_s << u"-"_s << u"-a-\U0001F600-"_s;
    QTest::newRow("lone surrogate kept in the result")
        << u"É"_s + QChar(0xD800) + u"é"_s << u"é"_s << u"e"_s << u"e"_s + QChar(0xD800) + u"e"_s;
    // An invalid pattern returns the text unchanged and logs a warning.
    QTest::newRow("invalid pattern unchanged") << u"abc"_s << u"[b"_s << u"x"_s << u"abc"_s;
}

void TestRegex::replace() {
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(QString, replacement);
    QFETCH(QString, expected);
    if (pattern == u"[b")
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Invalid regular expression"_s));
    QCOMPARE(regexReplace(text, pattern, replacement), expected);
}

void TestRegex::matches_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("all");
    QTest::addColumn<MatchTable>("expected");

    QTest::newRow("nothing matches: one row of four empty texts")
        << u"abc"_s << u"(x)(y)"_s << true << MatchTable{QStringList(4, QString())};
    // Without groups, each match still adds a row, but the row holds no items.
    QTest::newRow("no groups: rows without items") << u"a1b2"_s << u"\\d"_s << true << MatchTable{{}, {}};
    QTest::newRow("all rows, groups in order") << u"k1=v1;k2=v2"_s << u"(\\w+)=(\\w+)"_s << true
                                               << MatchTable{{u"k1"_s, u"v1"_s}, {u"k2"_s, u"v2"_s}};
    QTest::newRow("first row only") << u"k1=v1;k2=v2"_s << u"(\\w+)=(\\w+)"_s << false
                                    << MatchTable{{u"k1"_s, u"v1"_s}};
    QTest::newRow("group that took no part is empty")
        << u"x"_s << u"(a)?(x)"_s << true << MatchTable{{QString(), u"x"_s}};
    QTest::newRow("group keeps a lone surrogate") << u"<b>"_s + QChar(0xD800) + u"</B>"_s << u"<b>(.*?)</b>"_s
                                                  << true << MatchTable{{QString(QChar(0xD800))}};
    // (x?) matches empty at positions 0, 1 and 2 of "ab". The walk steps past each empty match, so
    // it yields three rows and then stops.
    QTest::newRow("empty matches terminate")
        << u"ab"_s << u"(x?)"_s << true << MatchTable{{QString()}, {QString()}, {QString()}};
}

void TestRegex::matches() {
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(bool, all);
    QFETCH(MatchTable, expected);
    QCOMPARE(regexMatches(text, pattern, all), expected);
}

void TestRegex::group_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("expected");

    QTest::newRow("second group of first match") << u"a=1 b=2"_s << u"(\\w)=(\\d)"_s << 2 << u"1"_s;
    QTest::newRow("no match") << u"abc"_s << u"(\\d)"_s << 1 << QString();
    // The fallback row has four items, so group 4 exists, yet it is empty like the rest.
    QTest::newRow("no match, group 4 of the fallback row") << u"abc"_s << u"(\\d)"_s << 4 << QString();
    // A group number beyond the groups of the pattern gives an empty string, not an error.
    QTest::newRow("group beyond the pattern") << u"a1"_s << u"(\\d)"_s << 3 << QString();
}

void TestRegex::group() {
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(int, n);
    QFETCH(QString, expected);
    QCOMPARE(regexGroup(text, pattern, n), expected);
}

// Patterns of the kind the configuration carries, over a saved product page
// whose data sits on lines of up to 50,000 characters.
void TestRegex::realPage_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");

    // Raw strings keep the quotes and backslashes of each pattern literal. Only group 1 of the
    // first match is compared.
    QTest::newRow("category id") << uR"re("categoryId":(\d+))re"_s << u"5090301"_s;
    QTest::newRow("lazy group") << uR"re("formatedActivityPrice":"(.*?)")re"_s << u"€ 97,39 - 128,72"_s;
    QTest::newRow("first picture") << uR"re("imagePathList":\["(.*?)")re"_s
                                   << u"https://ae01.alicdn.com/kf/HTB1.DiLM7voK1RjSZFDq6xY3pXam/"
                                      u"Apple-iPhone-SE-A9-Dual-Core-2GB-RAM-16.jpg"_s;
}

void TestRegex::realPage() {
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    // Skips the row when the saved page is absent from the real data folder.
    VELMORA_REQUIRE_REALDATA(u"opengraphscraperpages/aliexpress.html"_s);
    const QString page = QString::fromUtf8(test::realData(u"opengraphscraperpages/aliexpress.html"_s));
    // The page is read as UTF-8, so the € sign in the expected text survives. Each lazy group
    // stops at the first closing quote or bracket within its long line.
    QCOMPARE(regexGroup(page, pattern, 1), expected);
}

QTEST_GUILESS_MAIN(TestRegex)
#include "tst_regex.moc"
