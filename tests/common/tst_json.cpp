/*
 * Exercises the velmora JSON reader and writer, and the Value, Dict and List types they work on,
 * through QTest data-driven cases. Each *_data slot fills rows of input and expected result, and
 * QTest calls the slot of the same name once per row, which fetches the row and compares. Failure
 * messages come from describe, which the velmora toString overload hands to QTest, so mismatched
 * values print with their types. The helpers in the anonymous namespace build and walk chains of
 * single-item lists for the depth tests, relying on List::at counting from 1.
 */
#include "common/json.h"

#include <QTest>

#include <limits>

using namespace velmora;
using namespace Qt::StringLiterals;

// Registers Value with the meta-type system so it can be a QTest column type and be read back with
// QFETCH.
Q_DECLARE_METATYPE(velmora::Value)

namespace velmora {

// Typed form for failure messages: doubles carry a "d" so that 1 and 1.0 differ.
QString describe(const Value& value) {
    // Containers are walked here rather than written with json::toJson so that every nested double
    // keeps its marker; a list of 1 and 2.5 prints as [1,2.5d].
    switch (value.type()) {
    // An unset value writes as empty text, so it needs its own marker to show up in a message.
    case Value::Type::Unset:
        return u"<unset>"_s;
    case Value::Type::Double:
        return value.toText() + u'd';
    case Value::Type::Dict: {
        QStringList parts;
        // Dict positions count from 0 through keyAt and valueAt, unlike List::at.
        const Dict& dict = value.toDict();
        for (qsizetype i = 0; i < dict.count(); ++i)
            parts << u'"' + dict.keyAt(i) + u"\":"_s + describe(dict.valueAt(i));
        return u'{' + parts.join(u',') + u'}';
    }
    case Value::Type::List: {
        QStringList parts;
        for (const Value& item : value.toList().items())
            parts << describe(item);
        return u'[' + parts.join(u',') + u']';
    }
    // Null, booleans, integers and texts go through the writer; raw mode keeps characters beyond
    // ASCII readable in the message.
    default:
        return json::toJson(value, json::TextMode::Raw);
    }
}

// QTest finds this overload by argument-dependent lookup, which is why it sits in the velmora
// namespace, and frees the returned string with delete[], which matches qstrdup's allocation.
char* toString(const Value& value) {
    return qstrdup(describe(value).toUtf8().constData());
}

} // namespace velmora

namespace {

// Builds levels lists, each holding the next as its only item, with an empty list innermost:
// nested(3) is [[[]]]. A levels of 1 or less still gives one empty list.
Value nested(int levels) {
    Value value = List();
    for (int i = 1; i < levels; ++i)
        value = List{value};
    return value;
}

// Levels of lists, following the first item down.
int depthOf(const Value& value) {
    // For [[[1]]] this counts 3, since the item 1 is no list. An empty list also ends the walk,
    // because its first item reads as unset.
    int depth = 0;
    const Value* current = &value;
    while (current->isList()) {
        ++depth;
        // List::at counts from 1, so at(1) is the first item.
        current = &current->toList().at(1);
    }
    return depth;
}

// Returns the deepest list along the first-item chain: for [[[1]]] the list [1]. The argument is
// expected to be a list.
const Value& innermostList(const Value& value) {
    const Value* current = &value;
    while (current->toList().at(1).isList())
        current = &current->toList().at(1);
    return *current;
}

} // namespace

// Each private slot is one QTest case; a slot named X_data supplies the rows for slot X.
class TestJson : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Rows for the reader's relaxed dialect. Only an object or list at the top level makes a
    // document; any other top-level value reads as an unset Value.
    void dialect_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Value>("expected");

        QTest::newRow("single-quoted key, double-quoted text with apostrophe")
            << u"{'k':\"it's\"}"_s << Value(Dict{{u"k"_s, u"it's"_s}});
        // The text ends at the second quote; the rest is no valid member.
        QTest::newRow("doubled single quote is no escape")
            << u"{'k':'a''b', 'c':1}"_s << Value(Dict{{u"k"_s, u"a"_s}, {u"c"_s, 1}});
        // An unquoted key runs up to the colon, so the blank in 'b :' stays part of the key.
        QTest::newRow("unquoted keys keep blanks before the colon")
            << u"{a:1, b : 'x'}"_s << Value(Dict{{u"a"_s, 1}, {u"b "_s, u"x"_s}});
        QTest::newRow("parentheses and blanks around, mixed list")
            << u" ( {\"k\": [1, 2.5, true, null]} ) "_s
            << Value(Dict{{u"k"_s, List{1, 2.5, true, Value::null()}}});
        QTest::newRow("block comment before, trailing comma")
            << u"/* list */ [1, \"a\",]"_s << Value(List{1, u"a"_s});
        QTest::newRow("unicode escape") << u"[\"\\u4E2D\\u4e2d\"]"_s << Value(List{u"中中"_s});
        QTest::newRow("line comments and lone slashes")
            << u"{// first\n\"a\":/1, /* b */ \"b\"://x\r2}"_s << Value(Dict{{u"a"_s, 1}, {u"b"_s, 2}});
        QTest::newRow("separators optional")
            << u"{\"a\":1 \"b\":[1 2 'x'] c:true}"_s
            << Value(Dict{{u"a"_s, 1}, {u"b"_s, List{1, 2, u"x"_s}}, {u"c"_s, true}});
        QTest::newRow("trailing and repeated commas in an object")
            << u"{,\"a\":1,,}"_s << Value(Dict{{u"a"_s, 1}});
        // An unknown escape such as \q keeps only the character after the backslash.
        QTest::newRow("escapes") << u"['\\\"\\\\\\/\\'\\b\\f\\n\\r\\t\\q']"_s
                                 << Value(List{u"\"\\/'\b\f\n\r\tq"_s});
        QTest::newRow("short unicode escape keeps the u") << u"[\"\\u12G4\"]"_s << Value(List{u"u12G4"_s});
        QTest::newRow("other quote kind inside a text")
            << u"[\"a'b\", 'c\"d']"_s << Value(List{u"a'b"_s, u"c\"d"_s});
        QTest::newRow("unclosed text runs to the end") << u"[1, \"abc"_s << Value(List{1, u"abc"_s});
        QTest::newRow("backslash at the very end") << u"[\"a\\/b\\"_s << Value(List{u"a/b"_s});
        QTest::newRow("unclosed containers keep their members")
            << u"{\"a\":[1,{\"b\":2"_s << Value(Dict{{u"a"_s, List{1, Dict{{u"b"_s, 2}}}}});
        QTest::newRow("tab and line breaks dropped from unquoted keys")
            << u"{a\tb\r\nc:1}"_s << Value(Dict{{u"abc"_s, 1}});
        // Key text is taken as written between the quotes, so backslash and n stay two characters,
        // while values decode their escapes.
        QTest::newRow("escapes kept in keys") << u"{\"a\\nb\":1}"_s << Value(Dict{{u"a\\nb"_s, 1}});
        QTest::newRow("colon inside a quoted key") << u"{'a:b':1}"_s << Value(Dict{{u"a:b"_s, 1}});
        QTest::newRow("apostrophe in a double-quoted key")
            << u"{\"it's\":1, \"b\":2}"_s << Value(Dict{{u"it's"_s, 1}, {u"b"_s, 2}});
        QTest::newRow("double quote in a single-quoted key")
            << u"{'say \"hi\"':1}"_s << Value(Dict{{u"say \"hi\""_s, 1}});
        QTest::newRow("blanks between closing quote and colon")
            << u"{\"a\" /* c */ : 1}"_s << Value(Dict{{u"a"_s, 1}});
        QTest::newRow("empty key") << u"{'':[{'min':1}]}"_s
                                   << Value(Dict{{QString(), List{Dict{{u"min"_s, 1}}}}});
        QTest::newRow("keys are case-sensitive")
            << u"{\"a\":1,\"A\":2}"_s << Value(Dict{{u"a"_s, 1}, {u"A"_s, 2}});
        // +7, 007 and .5 are accepted; 1e3 reads as the double 1000.0, -0 as the integer 0, and
        // both ends of the 32-bit range stay integers.
        QTest::newRow("numbers") << u"[1e3, -0.5, +7, 1E-2, -0, 007, 2147483647, -2147483648, .5]"_s
                                 << Value(List{1000.0, -0.5, 7, 0.01, 0, 7, 2147483647, int(-2147483648LL),
                                               0.5});
        QTest::newRow("text after the first value is ignored") << u"[1] [2]"_s << Value(List{1});
        QTest::newRow("empty object") << u"{}"_s << Value(Dict());
        QTest::newRow("empty list") << u"[ ]"_s << Value(List());
        QTest::newRow("nested") << u"{\"a\":{\"b\":[{}, []]}}"_s
                                << Value(Dict{{u"a"_s, Dict{{u"b"_s, List{Dict(), List()}}}}});
        // Input with nothing but blanks, parentheses and comments also gives an unset Value, like
        // a top-level text, number or true.
        QTest::newRow("top-level text") << u"\"x\""_s << Value();
        QTest::newRow("top-level number") << u"12"_s << Value();
        QTest::newRow("top-level true") << u"true"_s << Value();
        QTest::newRow("empty input") << QString() << Value();
        QTest::newRow("only blanks") << u" ( /* */ ) "_s << Value();
    }

    // The text is parsed without asking for the whole-text flag, so only the value is checked.
    void dialect() {
        QFETCH(QString, text);
        QFETCH(Value, expected);
        QCOMPARE(json::parse(text), expected);
    }

    // A member or item that cannot be read is left out; what came before and
    // after it stays.
    void failures_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Value>("expected");

        // An integer past 2147483647 is dropped as a failed value rather than read as a double.
        QTest::newRow("integer beyond 32 bits") << u"{\"n\":2147483648}"_s << Value(Dict());
        QTest::newRow("integer beyond 32 bits, members after it")
            << u"{\"a\":1,\"n\":2147483648,\"b\":2}"_s << Value(Dict{{u"a"_s, 1}, {u"b"_s, 2}});
        QTest::newRow("integer below 32 bits") << u"[1, -2147483649, 2]"_s << Value(List{1, 2});
        QTest::newRow("sign alone") << u"[1, -, 2]"_s << Value(List{1, 2});
        QTest::newRow("two points") << u"[1, 1.2.3, 2]"_s << Value(List{1, 2});
        QTest::newRow("exponent without digits") << u"[1, 2e, 2]"_s << Value(List{1, 2});
        QTest::newRow("double out of range") << u"[1, 1e999, 2]"_s << Value(List{1, 2});
        QTest::newRow("no valid first character") << u"[1, @, 2]"_s << Value(List{1, 2});
        QTest::newRow("misspelt true") << u"[1, tru, 2]"_s << Value(List{1, 2});
        QTest::newRow("upper-case null") << u"[1, NULL]"_s << Value(List{1});
        // The number ends at the letters, so 12 is kept, yet the whole flag still drops to false.
        QTest::newRow("letters after a number are left out") << u"[1, 12kg, 2]"_s << Value(List{1, 12, 2});
        QTest::newRow("misspelt false") << u"{\"a\":1,\"b\":fals,\"c\":3}"_s
                                        << Value(Dict{{u"a"_s, 1}, {u"c"_s, 3}});
        // Only the first of repeated keys is kept, with its value and place, and the repeat counts
        // as a failure.
        QTest::newRow("repeated key keeps the first")
            << u"{\"a\":1, \"a\":2, \"b\":3}"_s << Value(Dict{{u"a"_s, 1}, {u"b"_s, 3}});
        QTest::newRow("repeated key with an object value")
            << u"{\"a\":{\"x\":1},\"a\":{\"y\":2},\"b\":3}"_s
            << Value(Dict{{u"a"_s, Dict{{u"x"_s, 1}}}, {u"b"_s, 3}});
        // A closing quote must be followed by a colon; "b" is dropped and reading picks up again
        // at 'c'.
        QTest::newRow("closing quote not followed by colon")
            << u"{\"a\":1, \"b\" 'c':2}"_s << Value(Dict{{u"a"_s, 1}, {u"c"_s, 2}});
        QTest::newRow("key without colon") << u"{\"a\":1, b}"_s << Value(Dict{{u"a"_s, 1}});
        QTest::newRow("missing value") << u"{\"a\":1, \"b\":}"_s << Value(Dict{{u"a"_s, 1}});
        QTest::newRow("missing value inside a nested object")
            << u"{\"x\":{\"b\":}, \"c\":1}"_s << Value(Dict{{u"x"_s, Dict()}, {u"c"_s, 1}});
        QTest::newRow("failure inside a nested list")
            << u"{\"a\":[1,2,x], \"b\":1}"_s << Value(Dict{{u"a"_s, List{1, 2}}, {u"b"_s, 1}});
        // A closing brace ends the list it does not match, keeping the items read so far; in the
        // next row it closes [1 and reading goes on in the outer object.
        QTest::newRow("mismatched bracket") << u"[1, 2}"_s << Value(List{1, 2});
        QTest::newRow("mismatched bracket closes the inner value")
            << u"{\"a\":[1}, \"b\":2}"_s << Value(Dict{{u"a"_s, List{1}}, {u"b"_s, 2}});
    }

    void failures() {
        QFETCH(QString, text);
        QFETCH(Value, expected);
        // whole starts true so the check below proves parse clears it for each of these inputs.
        bool whole = true;
        QCOMPARE(json::parse(text, &whole), expected);
        QVERIFY(!whole);
    }

    // The flag is true only when one object or list fills the text, apart from blanks, comments
    // and parentheses, with no value failing on the way.
    void wholeText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("whole");
        QTest::newRow("object") << u" {\"a\":[1,2]} "_s << true;
        QTest::newRow("the dialect's freedoms") << u"/* c */ ({a:1 'b':[1 2,], c:'x',})"_s << true;
        QTest::newRow("top-level number") << u"12"_s << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("unclosed object") << u"{\"red\":[{\"pri\":10"_s << false;
        QTest::newRow("text after the value") << u"{\"a\":1} x"_s << false;
        QTest::newRow("second value") << u"{\"a\":1}{}"_s << false;
        // maxDepth + 1 nested empty lists go one level past the limit, so the innermost list fails
        // and the flag drops.
        QTest::newRow("too deep") << QString(QString(json::maxDepth + 1, u'[') + QString(json::maxDepth + 1, u']'))
                                  << false;
    }
    void wholeText() {
        QFETCH(QString, text);
        QFETCH(bool, whole);
        // Starting from the opposite of the expected flag proves parse writes it either way rather
        // than leaving it as it was.
        bool read = !whole;
        json::parse(text, &read);
        QCOMPARE(read, whole);
    }

    // parseDict gives an empty Dict both for a list document and for text that is no document.
    void parseDict() {
        QCOMPARE(json::parseDict(u"{\"a\":1}"), (Dict{{u"a"_s, 1}}));
        QVERIFY(json::parseDict(u"[1]").isEmpty());
        QVERIFY(json::parseDict(u"nothing").isEmpty());
    }

    void writer_data() {
        QTest::addColumn<Value>("value");
        QTest::addColumn<bool>("raw");
        QTest::addColumn<QString>("expected");

        QTest::newRow("null") << Value::null() << false << u"null"_s;
        QTest::newRow("booleans") << Value(List{true, false}) << false << u"[true,false]"_s;
        QTest::newRow("integers") << Value(List{0, 42, -7, int(-2147483648LL)}) << false
                                  << u"[0,42,-7,-2147483648]"_s;
        // Doubles are written with up to 15 significant digits: 0.1 + 0.2 becomes 0.3, 1/3 becomes
        // 0.333333333333333, and whole doubles such as 3.0 lose their point.
        QTest::newRow("doubles") << Value(List{2.5, 0.1 + 0.2, 1.0 / 3, 3.0, -0.5, 1e21, 0.00001,
                                               123456789012345678.0, 123456789012345.0})
                                 << false
                                 << u"[2.5,0.3,0.333333333333333,3,-0.5,1e+21,1e-05,1.23456789012346e+17,"
                                    "1.23456789012345e+14]"_s;
        QTest::newRow("escaped characters")
            << Value(u"a\"b\\c/d'e\b\f\n\r\t"_s) << false << u"\"a\\\"b\\\\c\\/d'e\\b\\f\\n\\r\\t\""_s;
        QTest::newRow("control characters and DEL")
            << Value(u"\u0001\u001F\u007F"_s) << false << u"\"\\u0001\\u001F\\u007F\""_s;
        QTest::newRow("beyond ASCII, upper-case hex")
            << Value(u"é中😀"_s) << false << u"\"\\u00E9\\u4E2D\\uD83D\\uDE00\""_s;
        QTest::newRow("raw keeps beyond ASCII") << Value(u"é中😀/"_s) << true << u"\"é中😀\\/\""_s;
        // Raw mode leaves U+0001 unescaped but still writes the newline as \n.
        QTest::newRow("raw keeps control characters") << Value(u"\u0001\n"_s) << true << u"\"\u0001\\n\""_s;
        QTest::newRow("dictionary in insertion order")
            << Value(Dict{{u"b"_s, 1}, {u"a"_s, List{1, u"x"_s}}, {u"c"_s, Dict()}}) << false
            << u"{\"b\":1,\"a\":[1,\"x\"],\"c\":{}}"_s;
        QTest::newRow("keys are not escaped")
            << Value(Dict{{u"a\\b/中"_s, 1}}) << false << u"{\"a\\b/中\":1}"_s;
        // A key holding a double quote is wrapped in single quotes; with both quote kinds present
        // the double quote is replaced by the double prime ″, so that key does not read back
        // unchanged.
        QTest::newRow("a key with a double quote in single quotes")
            << Value(Dict{{u"55\" TV"_s, 1}}) << false << u"{'55\" TV':1}"_s;
        QTest::newRow("a key with both quotes: the double prime")
            << Value(Dict{{u"Men's 14\" bag"_s, 1}}) << false << u"{\"Men's 14″ bag\":1}"_s;
        QTest::newRow("empty list") << Value(List()) << false << u"[]"_s;
        // An unset value produces empty text, which inside a list leaves a bare trailing comma
        // that the reader accepts.
        QTest::newRow("unset writes nothing") << Value() << false << QString();
        QTest::newRow("unset inside a list") << Value(List{1, Value()}) << false << u"[1,]"_s;
    }

    void writer() {
        QFETCH(Value, value);
        QFETCH(bool, raw);
        QFETCH(QString, expected);
        QCOMPARE(json::toJson(value, raw ? json::TextMode::Raw : json::TextMode::Escaped), expected);
    }

    void unicodeEscapeRoundTrip() {
        const Value value = json::parse(u"{\"t\":\"\\u4E2D\"}");
        QCOMPARE(value.toDict().text(u"t"_s), u"中"_s);
        QCOMPARE(json::toJson(value), u"{\"t\":\"\\u4E2D\"}"_s);
        QCOMPARE(json::toJson(value, json::TextMode::Raw), u"{\"t\":\"中\"}"_s);
    }

    void roundTrip_data() {
        QTest::addColumn<bool>("raw");
        QTest::newRow("escaped") << false;
        QTest::newRow("raw") << true;
    }

    // The sample holds quotes of both kinds in texts and keys, an empty key, control characters
    // and DEL, characters beyond ASCII and empty containers; each written form must read back
    // equal.
    void roundTrip() {
        QFETCH(bool, raw);
        const Value value = Dict{
            {u"id"_s, 12345},
            {u"title"_s, u"Men's \"Summer\" 短袖 T-shirt / 😀"_s},
            {u"price"_s, Dict{{QString(), List{Dict{{u"min"_s, 1}, {u"max"_s, 500}, {u"pri"_s, 12.75}}}}}},
            {u"it's"_s, List{Value::null(), true, false, -0.001, u"\u0001\t\u007F\\"_s}},
            {u"14\" Laptop"_s, Dict{{u"15.6\" Laptop"_s, 2}}},
            {u"empty"_s, Dict()},
            {u"none"_s, List()},
        };
        const QString text = json::toJson(value, raw ? json::TextMode::Raw : json::TextMode::Escaped);
        QCOMPARE(json::parse(text), value);
    }

    // Doubles the reader would once have taken for integers out of range, or
    // read as out of range themselves: written so that they read back as the
    // same double.
    void doublesReadBack_data() {
        QTest::addColumn<double>("number");
        QTest::addColumn<QString>("written");
        QTest::addColumn<double>("readBack");
        const double max = std::numeric_limits<double>::max();
        QTest::newRow("1e11") << 1e11 << u"[1e+11]"_s << 1e11;
        // 2^31 does not fit an int, so it is written in exponent form; a plain 2147483648 would be
        // read as an out-of-range integer and dropped, as in failures.
        QTest::newRow("2^31") << 2147483648.0 << u"[2.147483648e+09]"_s << 2147483648.0;
        QTest::newRow("below -2^31") << -2147483649.0 << u"[-2.147483649e+09]"_s << -2147483649.0;
        QTest::newRow("15 digits") << 123456789012345.0 << u"[1.23456789012345e+14]"_s << 123456789012345.0;
        // 2147483647.9999999 is already the double 2147483648.0, so it is written the same as
        // 2^31.
        QTest::newRow("rounds up past 2^31 - 1")
            << 2147483647.9999999 << u"[2.147483648e+09]"_s << 2147483648.0;
        // The largest double needs 17 significant digits; 15 would round it up past the double
        // range and it would read back as out of range.
        QTest::newRow("largest double") << max << u"[1.7976931348623157e+308]"_s << max;
        QTest::newRow("largest double, negative") << -max << u"[-1.7976931348623157e+308]"_s << -max;
        QTest::newRow("smallest subnormal") << 5e-324 << u"[4.94065645841247e-324]"_s << 5e-324;
        // Negative zero is written as plain 0, so it reads back as zero without its sign.
        QTest::newRow("negative zero") << -0.0 << u"[0]"_s << 0.0;
        QTest::newRow("2^31 - 1 stays a plain number") << 2147483647.0 << u"[2147483647]"_s << 2147483647.0;
    }

    void doublesReadBack() {
        QFETCH(double, number);
        QFETCH(QString, written);
        QFETCH(double, readBack);
        // One-argument toJson escapes texts, as unicodeEscapeRoundTrip shows.
        const QString text = json::toJson(List{number});
        QCOMPARE(text, written);
        // The written list must read back to exactly one item, compared through toNumber so an int
        // read back still matches the double.
        const List list = json::parse(text).toList();
        QCOMPARE(list.count(), 1);
        QCOMPARE(list.at(1).toNumber(), readBack);
    }

    void depthLimit_data() {
        QTest::addColumn<int>("levels");
        QTest::addColumn<int>("expectedDepth");
        QTest::addColumn<Value>("innermost");
        // With exactly maxDepth levels every list is kept and the innermost still holds 1.
        QTest::newRow("at the limit") << json::maxDepth << json::maxDepth << Value(List{1});
        // The list that would go beyond the limit fails like any bad value.
        QTest::newRow("one beyond") << json::maxDepth + 1 << json::maxDepth << Value(List());
        // 100000 levels show the cut-off also holds far past the limit, still keeping maxDepth
        // lists.
        QTest::newRow("far beyond") << 100000 << json::maxDepth << Value(List());
    }

    void depthLimit() {
        QFETCH(int, levels);
        QFETCH(int, expectedDepth);
        QFETCH(Value, innermost);
        // levels = 3 gives [[[1]]]; the brackets always balance.
        const QString text = QString(levels, u'[') + u'1' + QString(levels, u']');
        const Value value = json::parse(text);
        QCOMPARE(depthOf(value), expectedDepth);
        QCOMPARE(innermostList(value), innermost);
    }

    void depthLimitKeepsEarlierMembers() {
        // The object is the first level, so its maxDepth lists reach one past the limit and the
        // deepest fails, leaving maxDepth - 1 lists under "deep". The text closes only one of
        // those lists, and "b" does not come out among the object's keys.
        const QString text = u"{\"a\":1,\"deep\":"_s + QString(json::maxDepth, u'[') + u"],\"b\":2}"_s;
        const Dict dict = json::parseDict(text);
        QCOMPARE(dict.keys(), (std::vector<QString>{u"a"_s, u"deep"_s}));
        QCOMPARE(dict.value(u"a"_s), Value(1));
        QCOMPARE(depthOf(dict.value(u"deep"_s)), json::maxDepth - 1);
    }

    void deepValuesWrite() {
        // A value at exactly maxDepth writes in full and, being within the limit, reads back
        // equal.
        const Value value = nested(json::maxDepth);
        const QString text = json::toJson(value);
        QCOMPARE(text, QString(json::maxDepth, u'[') + QString(json::maxDepth, u']'));
        QCOMPARE(json::parse(text), value);
    }

    void dictOrderAndLookup() {
        // set replaces an existing key's value in place, insert refuses to overwrite and returns
        // false, and slot gives a reference, appending the key when it is new. Lookups are
        // case-sensitive.
        Dict dict;
        dict.set(u"b"_s, 1);
        dict.set(u"a"_s, 2);
        dict.set(u"B"_s, 3);
        dict.set(u"b"_s, 4); // keeps its place
        QCOMPARE(dict.keys(), (std::vector<QString>{u"b"_s, u"a"_s, u"B"_s}));
        QCOMPARE(dict.value(u"b"_s), Value(4));
        QCOMPARE(dict[u"B"_s], Value(3));
        QVERIFY(dict.value(u"missing"_s).isUnset());
        QCOMPARE(dict.text(u"missing"_s), QString());
        QVERIFY(!dict.contains(u"A"_s));
        QVERIFY(!dict.insert(u"a"_s, 9));
        QCOMPARE(dict.value(u"a"_s), Value(2));
        QVERIFY(dict.insert(u"c"_s, 5));

        dict.slot(u"d"_s) = u"x"_s;
        dict.slot(u"b"_s) = 7;
        // The order is b, a, B, c, d, so position 4 is the fifth key and position 0 holds b's new
        // value 7.
        QCOMPARE(dict.keyAt(4), u"d"_s);
        QCOMPARE(dict.valueAt(0), Value(7));
        QCOMPARE(dict.count(), 5);

        // Removing closes the gap, and later keys move up one place.
        dict.remove(u"a"_s);
        QCOMPARE(dict.keys(), (std::vector<QString>{u"b"_s, u"B"_s, u"c"_s, u"d"_s}));
        dict.clear();
        QVERIFY(dict.isEmpty());
    }

    // Large dictionaries switch to an index; it must stay right through changes.
    void largeDictLookup() {
        // Afterwards keys divisible by 5 hold -i, those divisible by 3 but not 5 are gone, and the
        // rest hold i. Multiples of 15 were removed first, so setting them appends them at the end
        // instead of restoring their place.
        Dict dict;
        for (int i = 0; i < 2000; ++i)
            dict.set(u"key"_s + QString::number(i), i);
        for (int i = 0; i < 2000; i += 3)
            dict.remove(u"key"_s + QString::number(i));
        for (int i = 0; i < 2000; i += 5)
            dict.set(u"key"_s + QString::number(i), -i);
        // key1 was never removed, so insert finds it and returns false.
        QVERIFY(!dict.insert(u"key1"_s, 0));

        for (int i = 0; i < 2000; ++i) {
            const Value& value = dict.value(u"key"_s + QString::number(i));
            if (i % 5 == 0)
                QCOMPARE(value, Value(-i));
            else if (i % 3 == 0)
                QVERIFY(value.isUnset());
            else
                QCOMPARE(value, Value(i));
        }
        // A copy must still find keys and compare equal to its source.
        const Dict copy = dict;
        QCOMPARE(copy.value(u"key1999"_s), Value(1999));
        QCOMPARE(copy, dict);
        // Reading many keys keeps the first of a repeated one.
        QString text = u"{"_s;
        for (int i = 0; i < 100; ++i)
            text += u"\"k"_s + QString::number(i) + u"\":"_s + QString::number(i) + u',';
        // k50 appears again at the end with 0; the first value 50 is kept and the count stays 100.
        text += u"\"k50\":0}"_s;
        const Dict read = json::parseDict(text);
        QCOMPARE(read.count(), 100);
        QCOMPARE(read.value(u"k50"_s), Value(50));
    }

    // Removing keys one at a time from an indexed dictionary (unticking
    // products after select all) keeps every other key found, in its order.
    void largeDictRemoval_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("step"); // every step-th key is removed
        QTest::addColumn<bool>("fromTheEnd");
        QTest::newRow("every key, first to last") << 3000 << 1 << false;
        QTest::newRow("every key, last to first") << 3000 << 1 << true;
        QTest::newRow("every seventh key") << 5000 << 7 << false;
        QTest::newRow("every second key from the end") << 5000 << 2 << true;
        // With 20 keys and step 1 every key goes, so no key is kept.
        QTest::newRow("down to a small dictionary") << 20 << 1 << false;
    }
    void largeDictRemoval() {
        QFETCH(int, size);
        QFETCH(int, step);
        QFETCH(bool, fromTheEnd);
        Dict dict;
        for (int i = 0; i < size; ++i)
            dict.set(u"id"_s + QString::number(i), i);
        QVERIFY(dict.contains(u"id0"_s)); // builds the index
        std::vector<QString> kept;
        for (int n = 0; n < size; ++n) {
            // n walks positions 0 to size - 1; i is the key index, counted down when fromTheEnd is
            // set.
            const int i = fromTheEnd ? size - 1 - n : n;
            const QString key = u"id"_s + QString::number(i);
            if (i % step != 0) continue;
            dict.remove(key);
            QVERIFY(!dict.contains(key));
            // A neighbour still left is still found at its value.
            const int neighbour = fromTheEnd ? i - 1 : i + 1;
            if (neighbour >= 0 && neighbour < size && neighbour % step != 0)
                QCOMPARE(dict.value(u"id"_s + QString::number(neighbour)), Value(neighbour));
        }
        // Kept keys in ascending order, the insertion order the Dict must keep after removals.
        for (int i = 0; i < size; ++i) {
            if (i % step != 0) kept.push_back(u"id"_s + QString::number(i));
        }
        QCOMPARE(dict.keys(), kept);
        // Lookup by key and lookup by position must agree for every remaining key.
        for (qsizetype p = 0; p < qsizetype(kept.size()); ++p)
            QCOMPARE(dict.value(kept[size_t(p)]), dict.valueAt(p));
        // Keys added after the removals are found too, and removed ones come back at the end.
        dict.set(u"id0"_s, -1);
        // id0 is removed in every row, 0 being a multiple of any step, so both sets append: id0
        // and then "new" last.
        dict.set(u"new"_s, -2);
        QCOMPARE(dict.value(u"id0"_s), Value(-1));
        QCOMPARE(dict.value(u"new"_s), Value(-2));
        QCOMPARE(dict.keyAt(dict.count() - 1), u"new"_s);
    }

    void list() {
        // List::at counts from 1. Read through a const list, position 0 or past the end gives
        // unset; removeAt past the end does nothing; a non-const at past the end grows the list,
        // so at(4) on two items adds an unset third and 9 fourth.
        List list{1, u"a"_s};
        QCOMPARE(list.at(1), Value(1));
        QCOMPARE(list.at(2), Value(u"a"_s));
        QVERIFY(std::as_const(list).at(0).isUnset());
        QVERIFY(std::as_const(list).at(3).isUnset());
        list.append(true);
        list.removeAt(1);
        QCOMPARE(list, (List{u"a"_s, true}));
        list.removeAt(5);
        QCOMPARE(list.count(), 2);
        list.at(4) = 9;
        QCOMPARE(list, (List{u"a"_s, true, Value(), 9}));
    }

    void conversions_data() {
        QTest::addColumn<Value>("value");
        QTest::addColumn<double>("number");
        QTest::addColumn<int>("integer");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("boolean");

        // Unset, null, dictionaries and lists all convert to 0, empty text and false.
        QTest::newRow("unset") << Value() << 0.0 << 0 << QString() << false;
        QTest::newRow("null") << Value::null() << 0.0 << 0 << QString() << false;
        QTest::newRow("true") << Value(true) << 1.0 << 1 << u"true"_s << true;
        QTest::newRow("false") << Value(false) << 0.0 << 0 << u"false"_s << false;
        QTest::newRow("int") << Value(-42) << -42.0 << -42 << u"-42"_s << true;
        // toInt rounds half to even, so 2.5 becomes 2 while -1.75 becomes -2, and a double beyond
        // int range is clamped to 2147483647.
        QTest::newRow("double half to even") << Value(2.5) << 2.5 << 2 << u"2.5"_s << true;
        QTest::newRow("double rounds") << Value(-1.75) << -1.75 << -2 << u"-1.75"_s << true;
        QTest::newRow("double beyond int") << Value(1e12) << 1e12 << 2147483647 << u"1000000000000"_s << true;
        // Text converts to its leading number after blanks, 12.5 from ' 12.5kg', which toInt
        // rounds to 12; toBool is true for such text and for 'True', false for 'abc'.
        QTest::newRow("text with leading number")
            << Value(u" 12.5kg"_s) << 12.5 << 12 << u" 12.5kg"_s << true;
        QTest::newRow("text without number") << Value(u"abc"_s) << 0.0 << 0 << u"abc"_s << false;
        QTest::newRow("text true") << Value(u"True"_s) << 0.0 << 0 << u"True"_s << true;
        QTest::newRow("dictionary") << Value(Dict{{u"a"_s, 1}}) << 0.0 << 0 << QString() << false;
        QTest::newRow("list") << Value(List{1}) << 0.0 << 0 << QString() << false;
    }

    void conversions() {
        QFETCH(Value, value);
        QFETCH(double, number);
        QFETCH(int, integer);
        QFETCH(QString, text);
        QFETCH(bool, boolean);
        QCOMPARE(value.toNumber(), number);
        QCOMPARE(value.toInt(), integer);
        QCOMPARE(value.toText(), text);
        QCOMPARE(value.toBool(), boolean);
    }

    // Numbers read from pages: whole ones an int holds are written as
    // integers, every other one (a tier quantity of 1e30) stays a double.
    void pageNumbers_data() {
        QTest::addColumn<double>("number");
        QTest::addColumn<bool>("integer");
        QTest::addColumn<QString>("written");
        QTest::newRow("whole") << 12.0 << true << u"12"_s;
        QTest::newRow("negative whole") << -3.0 << true << u"-3"_s;
        QTest::newRow("fraction") << 12.5 << false << u"12.5"_s;
        QTest::newRow("largest int") << 2147483647.0 << true << u"2147483647"_s;
        QTest::newRow("smallest int") << -2147483648.0 << true << u"-2147483648"_s;
        QTest::newRow("past the largest int") << 2147483648.0 << false << u"2.147483648e+09"_s;
        QTest::newRow("1e30") << 1e30 << false << u"1e+30"_s;
        QTest::newRow("-1e30") << -1e30 << false << u"-1e+30"_s;
    }
    void pageNumbers() {
        QFETCH(double, number);
        QFETCH(bool, integer);
        QFETCH(QString, written);
        // jsonNumber makes an int only for whole values from -2147483648 to 2147483647; any other,
        // such as 2147483648.0 or 1e30, stays a double written in exponent form.
        const Value value = jsonNumber(number);
        QCOMPARE(value.isInt(), integer);
        QCOMPARE(value.toNumber(), number);
        QCOMPARE(json::toJson(List{value}), u"["_s + written + u"]"_s);
    }

    void containerAccess() {
        // toDict and toList on a non-container give empty containers without changing the value.
        // asDict turns the value into a dictionary, replacing 5, and asList then replaces that
        // dictionary with a list, so only [2] remains.
        Value value = 5;
        QVERIFY(value.toDict().isEmpty());
        QVERIFY(value.toList().isEmpty());
        value.asDict().set(u"a"_s, 1);
        QCOMPARE(value.toDict().value(u"a"_s), Value(1));
        value.asList().append(2);
        QCOMPARE(value, Value(List{2}));
        // textView gives the text of a text value and an empty view for any other type.
        QCOMPARE(Value(u"x"_s).textView(), u"x");
        QVERIFY(Value(1).textView().isEmpty());
    }
};

// Runs the tests with a core application only, no GUI; the moc include supplies the meta-object
// code for TestJson, whose Q_OBJECT sits in this .cpp.
QTEST_GUILESS_MAIN(TestJson)
#include "tst_json.moc"
