/*
 * Checks the pure helpers that turn a product record into the text of a grid cell: padding, price
 * and price-table formatting, lookup of coded fields through the grid caches, attribute
 * description, the main picture name and short attribute keys. Each data-driven slot pairs one
 * input with the exact text expected, and the Lookups struct supplies the caches of one category
 * so that cellText and describeAttrs can resolve codes and ids against known names. No session,
 * database or application object is involved, so the tests run appless.
 */
#include "backoffice/category.h"
#include "productlist/celltext.h"
#include "productlist/gridgeometry.h"
#include "productlist/paging.h"

#include <QTest>

using namespace velmora;
using namespace Qt::StringLiterals;

namespace {

// The lookups of a grid with one category (id 300) and the status lists.
struct Lookups {
    // Each coded field maps its codes to display text; a code missing from its map, such as
    // uploadstatus 7, yields an empty cell rather than the raw code.
    Dict basecache = json::parseDict(
        u"{\"unit\": {\"100000015\": \"piece/pieces\"},"
        u"        \"salemethod\": {\"sell_by_piece\": \"按件出售\", \"sell_by_lot\": \"打包出售\"},"
        u"        \"uploadstatus\": {\"1\": \"未上传\", \"2\": \"已上传\"}, \"checkstatus\": {\"0\": \"未知\"}, \"avail\": {\"30\": \"30天\"}}"_s);
    Dict cateCache = json::parseDict(u"{\"300\": \"Watches >> Mechanical Watches\"}"_s);
    // Attribute names are keyed first by category id and then by attribute key, so a key absent
    // here (s9, s77) has no name in category 300 and is dropped from described output.
    Dict attrnamecache =
        json::parseDict(u"{\"300\": {\"s284\": \"Gender\", \"s14\": \"Color\", \"s2\": \"Brand Name\","
                        u"          \"s173\": \"Style\", \"o175\": \"Gift Message\"}}"_s);
    // The s2 and o175 value maps are empty, so their values are shown as typed (Brand Name:
    // Velmora) instead of being looked up.
    Dict attrvaluecache =
        json::parseDict(u"{\"300\": {\"s284\": {\"611\": \"Women\"}, \"s14\": {\"151\": \"Red\", \"153\": "
                        u"\"Blue\"}, \"s2\": {},"
                        u"          \"s173\": {\"722\": \"Vintage\", \"\": \"Bohemian\"}, \"o175\": {}}}"_s);
    GridCaches caches() const { return {basecache, cateCache, attrnamecache, attrvaluecache}; }
};

} // namespace

class TestCellText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void padding_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("padded");
        // padRight appends spaces up to the width and never cuts longer text; a null string
        // becomes width spaces.
        QTest::newRow("short") << u"1"_s << 3 << u"1  "_s;
        QTest::newRow("exact") << u"abc"_s << 3 << u"abc"_s;
        QTest::newRow("never shortened") << u"$1234.50"_s << 3 << u"$1234.50"_s;
        QTest::newRow("empty") << QString() << 2 << u"  "_s;
    }
    void padding() {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, padded);
        QCOMPARE(padRight(text, width), padded);
    }

    void prices_data() {
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("text");
        // formatPrice rounds to two decimals and drops the zero before the point for values below
        // one while keeping the sign, so 13.456 gives 13.46 and -0.5 gives -.50.
        QTest::newRow("two decimals") << 168.16 << u"168.16"_s;
        QTest::newRow("below one") << 0.5 << u".50"_s;
        QTest::newRow("whole") << 12.0 << u"12.00"_s;
        QTest::newRow("zero") << 0.0 << u".00"_s;
        QTest::newRow("rounded") << 13.456 << u"13.46"_s;
        QTest::newRow("negative below one") << -0.5 << u"-.50"_s;
    }
    void prices() {
        QFETCH(double, price);
        QFETCH(QString, text);
        QCOMPARE(formatPrice(price), text);
    }

    void priceTables_data() {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("text");
        // Traced layout: the minimum padded to 4 ("1   "), then "- ", the maximum padded to 4 ("5
        // "), "$" plus the price padded to 10 ("$168.16   "), the days padded to 2 and then "天 ";
        // each tier ends with \r\n and each option with one more \r\n.
        QTest::newRow("one option, one tier")
            << u"{\"\":[{\"min\":1,\"max\":5,\"pri\":168.16,\"days\":14}]}"_s
            << u"1   - 5   $168.16   14天 \r\n\r\n"_s;
        QTest::newRow("two tiers")
            << u"{\"\":[{\"min\":1,\"max\":5,\"pri\":168.16,\"days\":14},{\"min\":6,\"max\":15,\"pri\":152.37,\"days\":20}]}"_s
            << u"1   - 5   $168.16   14天 \r\n6   - 15  $152.37   20天 \r\n\r\n"_s;
        // Tier values given as text are read like numbers; a single-digit day count is padded to
        // "5 " before the unit.
        QTest::newRow("price below one, texts")
            << u"{\"\":[{\"min\":\"5\",\"max\":\"99\",\"pri\":\"0.5\",\"days\":\"5\"}]}"_s
            << u"5   - 99  $.50      5 天 \r\n\r\n"_s;
        // A named option adds its name in parentheses after each tier line, while the unnamed
        // option adds nothing.
        QTest::newRow("named options")
            << u"{\"Gold\":[{\"min\":1,\"max\":10,\"pri\":2.59,\"days\":3}],\"Silver\":[{\"min\":1,\"max\":10,\"pri\":2.39,\"days\":3}]}"_s
            << u"1   - 10  $2.59     3 天 (Gold)\r\n\r\n1   - 10  $2.39     3 天 (Silver)\r\n\r\n"_s;
        // An empty or non-JSON price yields empty text instead of an error.
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("not JSON") << u"1-5: 168.16"_s << QString();
    }
    void priceTables() {
        QFETCH(QString, price);
        QFETCH(QString, text);
        QCOMPARE(priceTableText(price), text);
    }

    void cells_data() {
        QTest::addColumn<QString>("fieldId");
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("text");
        QTest::newRow("unit") << u"unit"_s << u"{\"unit\":\"100000015\"}"_s << u"piece/pieces"_s;
        QTest::newRow("unknown option") << u"uploadstatus"_s << u"{\"uploadstatus\":\"7\"}"_s << QString();
        QTest::newRow("check status") << u"checkstatus"_s << u"{\"checkstatus\":\"0\"}"_s << u"未知"_s;
        QTest::newRow("avail") << u"avail"_s << u"{\"avail\":\"30\"}"_s << u"30天"_s;
        // Selling by lot appends the lot number in parentheses; selling by piece shows the option
        // text alone even with a lot number of 1.
        QTest::newRow("by lot") << u"salemethod"_s << u"{\"salemethod\":\"sell_by_lot\",\"lotnum\":\"10\"}"_s
                                << u"打包出售(10)"_s;
        QTest::newRow("by piece") << u"salemethod"_s
                                  << u"{\"salemethod\":\"sell_by_piece\",\"lotnum\":\"1\"}"_s
                                  << u"按件出售"_s;
        QTest::newRow("category") << u"cate"_s << u"{\"cate\":\"300\"}"_s
                                  << u"Watches >> Mechanical Watches"_s;
        QTest::newRow("unknown category") << u"cate"_s << u"{\"cate\":\"999\"}"_s << QString();
        // The k1 column shows the non-empty fields among k1, k2 and k3, each followed by \r\n.
        QTest::newRow("keywords") << u"k1"_s << u"{\"k1\":\"a\",\"k2\":\"b\",\"k3\":\"\"}"_s
                                  << u"a\r\nb\r\n"_s;
        // The picture column gets no text.
        QTest::newRow("picture") << u"pic"_s << u"{\"pic\":\"[\\\"0A1B2C3D.jpg\\\"]\"}"_s << QString();
        QTest::newRow("address") << u"url"_s << u"{\"url\":\"https://x.test/1\"}"_s << u"https://x.test/1"_s;
        QTest::newRow("other") << u"name1"_s << u"{\"name1\":\"Watch\"}"_s << u"Watch"_s;
        QTest::newRow("price")
            << u"price"_s
            << u"{\"price\":\"{\\\"\\\":[{\\\"min\\\":5,\\\"max\\\":99,\\\"pri\\\":0.5,\\\"days\\\":5}]}\"}"_s
            << u"5   - 99  $.50      5 天 \r\n\r\n"_s;
        // The record's cate picks the category-300 caches; s9 has no name there and is dropped,
        // custom pairs follow the attributes, and every entry becomes "name: value\r\n".
        QTest::newRow("attributes")
            << u"attr"_s
            << u"{\"cate\":\"300\",\"attr\":\"{\\\"s284\\\":\\\"611\\\",\\\"s14\\\":\\\"151|||153\\\",\\\"s2\\\":\\\"Velmora\\\",\\\"s9\\\":\\\"1\\\"}\",\"custom\":\"{\\\"Pack\\\":\\\"10\\\"}\"}"_s
            << u"Gender: Women\r\nColor: Red,Blue\r\nBrand Name: Velmora\r\nPack: 10\r\n"_s;
        QTest::newRow("attributes not JSON")
            << u"attr"_s << u"{\"cate\":\"300\",\"attr\":\"s284=611\"}"_s << QString();
    }
    void cells() {
        QFETCH(QString, fieldId);
        QFETCH(QString, record);
        QFETCH(QString, text);
        Lookups lookups;
        // A fresh Lookups per row keeps the rows independent of one another.
        QCOMPARE(cellText(fieldId, json::parseDict(record), lookups.caches()), text);
    }

    void describedAttributes_data() {
        QTest::addColumn<QString>("attr");
        QTest::addColumn<QString>("custom");
        QTest::addColumn<QString>("described");
        // Multi-choice values are split on "|||", each id is mapped through the value cache, and
        // the names are joined with commas.
        QTest::newRow("known ids") << u"{\"s14\":\"151|||153\"}"_s << u"{}"_s
                                   << u"{\"Color\":\"Red,Blue\"}"_s;
        // When none of the ids is known, the raw value is kept unchanged.
        QTest::newRow("unknown ids keep the raw value")
            << u"{\"s14\":\"1|||2\"}"_s << u"{}"_s << u"{\"Color\":\"1|||2\"}"_s;
        // A typed o-key with the same number replaces the s-key's choice and is listed under the
        // s-key's name.
        QTest::newRow("typed other value replaces the choice")
            << u"{\"s14\":\"151\",\"o14\":\"Sky\"}"_s << u"{}"_s << u"{\"Color\":\"Sky\"}"_s;
        // A whitespace-only value and a key with no name are both skipped.
        QTest::newRow("blank and unnamed skipped")
            << u"{\"s14\":\" \",\"s77\":\"5\",\"s284\":\"611\"}"_s << u"{}"_s << u"{\"Gender\":\"Women\"}"_s;
        QTest::newRow("custom after") << u"{\"s284\":\"611\"}"_s << u"{\"Size\":\"L\",\"Fit\":\"Slim\"}"_s
                                      << u"{\"Gender\":\"Women\",\"Size\":\"L\",\"Fit\":\"Slim\"}"_s;
        // o175 has a name of its own, so it becomes a separate entry instead of replacing a
        // choice.
        QTest::newRow("free-text attribute of its own")
            << u"{\"s284\":\"611\",\"o175\":\"Happy birthday\"}"_s << u"{}"_s
            << u"{\"Gender\":\"Women\",\"Gift Message\":\"Happy birthday\"}"_s;
        QTest::newRow("typed check value beside a chosen id")
            << u"{\"s173\":\"722|||Bohemian(波西米亚)\"}"_s << u"{}"_s
            << u"{\"Style\":\"Vintage,Bohemian(波西米亚)\"}"_s;
        QTest::newRow("unknown id beside a known one")
            << u"{\"s14\":\"151|||9\"}"_s << u"{}"_s << u"{\"Color\":\"Red,\"}"_s;
        // A numeric JSON value is looked up the same way as its text form.
        QTest::newRow("numbers as values") << u"{\"s284\":611}"_s << u"{}"_s << u"{\"Gender\":\"Women\"}"_s;
    }
    void describedAttributes() {
        QFETCH(QString, attr);
        QFETCH(QString, custom);
        QFETCH(QString, described);
        Lookups lookups;
        const Dict result = describeAttrs(json::parseDict(attr), json::parseDict(custom),
                                          lookups.attrnamecache.value(u"300"_s).toDict(),
                                          lookups.attrvaluecache.value(u"300"_s).toDict());
        // Comparing raw JSON text also checks key order, so custom entries must follow the
        // attributes.
        QCOMPARE(json::toJson(result, json::TextMode::Raw),
                 json::toJson(json::parseDict(described), json::TextMode::Raw));
    }

    // The main picture is the first entry of the JSON list in pic; an empty list or empty text
    // gives an empty name.
    void mainPicture() {
        QCOMPARE(
            mainPictureName(json::parseDict(u"{\"pic\":\"[\\\"0A1B2C3D.jpg\\\",\\\"11111111.jpg\\\"]\"}"_s)),
            u"0A1B2C3D.jpg"_s);
        QCOMPARE(mainPictureName(json::parseDict(u"{\"pic\":\"[]\"}"_s)), QString());
        QCOMPARE(mainPictureName(json::parseDict(u"{\"pic\":\"\"}"_s)), QString());
    }

    // shortAttrKey keeps the text before the first underscore, and a key without one is returned
    // unchanged.
    void shortKeys() {
        QCOMPARE(shortAttrKey(u"s14_2_,"_s), u"s14"_s);
        QCOMPARE(shortAttrKey(u"o5_1_"_s), u"o5"_s);
        QCOMPARE(shortAttrKey(u"s3"_s), u"s3"_s);
    }
};

QTEST_APPLESS_MAIN(TestCellText)
#include "tst_celltext.moc"
