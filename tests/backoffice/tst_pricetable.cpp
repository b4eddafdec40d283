/*
 * Tests the price-tier rules: isPriceFilled, normalizePriceTiers, checkPriceTiers and priceToPost.
 * Small helpers write tables as JSON text. Each test parses that text into a Dict, runs one
 * function on it and compares the result as JSON text with an expected table. Every normalized
 * table must also pass checkPriceTiers, so the normalizer and the checker have to agree on what a
 * valid table is.
 */
#include "startup/pricetable.h"

#include <QTest>

using namespace velmora;
using namespace Qt::StringLiterals;

namespace {

// Field definitions given to normalizePriceTiers and priceToPost. The price entry names
// aeopSKUPrice, the key that postedText reads back from the post.
Dict fieldDefs() {
    return json::parseDict(u"{"
                           "\"price\":{\"a\":\"price\",\"b\":\"aeopSKUPrice\",\"d\":9,\"f\":4},"
                           "\"pri\":{\"a\":\"pri\",\"m\":2,\"n\":1,\"z\":\"0.01\",\"s\":0.01,\"t\":100000},"
                           "\"days\":{\"a\":\"days\",\"m\":3,\"n\":1,\"z\":\"7\",\"s\":1,\"t\":60}"
                           "}"_s);
}

// A tier with its numbers written as JSON numbers (an empty one as "").
QString tier(int min, int max, const QString& pri = u"10"_s, const QString& days = u"7"_s) {
    // An empty text becomes a JSON "" so the tier stays valid JSON. Any other text is inserted
    // bare, so u"12.345" becomes the number 12.345.
    const auto number = [](const QString& text) { return text.isEmpty() ? u"\"\""_s : text; };
    return u"{\"min\":%1,\"max\":%2,\"pri\":%3,\"days\":%4}"_s.arg(min).arg(max).arg(number(pri), number(days));
}

// The same with the price and days written as texts, as older rows hold them.
QString textTier(int min, int max, const QString& pri, const QString& days) {
    return u"{\"min\":%1,\"max\":%2,\"pri\":\"%3\",\"days\":\"%4\"}"_s.arg(min).arg(max).arg(pri, days);
}

// The default null option fills %1 with nothing, so table({...}) yields {"":[...]}, a single
// unnamed option.
QString table(const QStringList& tiers, const QString& option = QString()) {
    return u"{\"%1\":[%2]}"_s.arg(option, tiers.join(u','));
}

} // namespace

class TestPriceTable : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void filled_data() {
        QTest::addColumn<QString>("priceText");
        QTest::addColumn<bool>("filled");

        QTest::newRow("empty table") << u"{}"_s << false;
        QTest::newRow("not a table") << u"12.5"_s << false;
        QTest::newRow("option without tiers") << u"{\"\":[]}"_s << false;
        // One option without tiers makes the whole table unfilled, even when another option has
        // tiers.
        QTest::newRow("second option without tiers")
            << u"{\"red\":[%1],\"blue\":[]}"_s.arg(tier(1, 5)) << false;
        QTest::newRow("one price") << table({tier(1, 5)}) << true;
        QTest::newRow("two options") << u"{\"red\":[%1],\"blue\":[%1]}"_s.arg(tier(1, 5)) << true;
    }

    void filled() {
        QFETCH(QString, priceText);
        QFETCH(bool, filled);
        QCOMPARE(isPriceFilled(json::parseDict(priceText)), filled);
    }

    void normalize_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");

        // The second min equals the previous max of 5, so it moves to 6 and keeps its max of 10.
        QTest::newRow("touching ranges")
            << table({tier(1, 5), tier(5, 10)}) << table({tier(1, 5), tier(6, 10)});
        // The first tier always starts at 1. Its max of 2 is kept because it is above 1.
        QTest::newRow("first tier backwards") << table({tier(3, 2)}) << table({tier(1, 2)});
        // With min and max both 1 the range is empty, so max becomes min+1 = 2.
        QTest::newRow("first tier empty range") << table({tier(1, 1)}) << table({tier(1, 2)});
        // (3,4) starts after the max of 5 at 6; its max 4 is below that, so it becomes 7. The next
        // tier then starts at 8 and keeps its max of 9.
        QTest::newRow("overlap pushes on")
            << table({tier(1, 5), tier(3, 4), tier(6, 9)}) << table({tier(1, 5), tier(6, 7), tier(8, 9)});
        // Only the first four tiers survive; the fifth and sixth are dropped.
        QTest::newRow("beyond the limit dropped")
            << table({tier(1, 2), tier(3, 4), tier(5, 6), tier(7, 8), tier(9, 10), tier(11, 12)})
            << table({tier(1, 2), tier(3, 4), tier(5, 6), tier(7, 8)});
        // 12.345 is cut to 12.34, not rounded up. Empty days become 7, a price of 0 becomes 0.01,
        // and 90 days become 60.
        QTest::newRow("prices and days follow their rules")
            << table({tier(1, 5, u"12.345"_s, QString()), tier(6, 10, u"0"_s, u"90"_s)})
            << table({tier(1, 5, u"12.34"_s, u"7"_s), tier(6, 10, u"0.01"_s, u"60"_s)});
        // Each option is normalized on its own: blue's backwards (4,3) becomes (1,3).
        QTest::newRow("every option") << u"{\"red\":[%1],\"blue\":[%2]}"_s.arg(tier(2, 5), tier(4, 3))
                                      << u"{\"red\":[%1],\"blue\":[%2]}"_s.arg(tier(1, 5), tier(1, 3));
        QTest::newRow("texts become numbers")
            << table({textTier(1, 5, u"12.50"_s, u"14"_s)}) << table({tier(1, 5, u"12.5"_s, u"14"_s)});
        QTest::newRow("valid table unchanged")
            << table({tier(1, 5, u"168.16"_s, u"14"_s), tier(6, 15, u"152.37"_s, u"20"_s)})
            << table({tier(1, 5, u"168.16"_s, u"14"_s), tier(6, 15, u"152.37"_s, u"20"_s)});
    }

    void normalize() {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        Dict prices = json::parseDict(input);
        const Dict& result = normalizePriceTiers(prices, fieldDefs());
        // Normalization works in place and returns the Dict it was given.
        QCOMPARE(&result, &prices);
        QCOMPARE(json::toJson(prices), json::toJson(json::parseDict(expected)));
        QVERIFY(checkPriceTiers(prices));
    }

    void numericPricesBecomeNormalisedTexts() {
        Dict prices = json::parseDict(u"{\"\":[{\"min\":1,\"max\":5,\"pri\":168.165,\"days\":14}]}"_s);
        normalizePriceTiers(prices, fieldDefs());
        // Lists here count from 1, so at(1) is the first tier.
        const Dict& first = prices.value(QString()).toList().at(1).toDict();
        // 168.165 is cut to 168.16.
        QCOMPARE(first.text(u"pri"_s), u"168.16"_s);
        QCOMPARE(first.text(u"days"_s), u"14"_s);
    }

    void check_data() {
        QTest::addColumn<QString>("priceText");
        QTest::addColumn<bool>("valid");

        QTest::newRow("empty table") << u"{}"_s << true;
        QTest::newRow("first tier starts at 2") << table({tier(2, 5)}) << false;
        QTest::newRow("empty range") << table({tier(1, 1)}) << false;
        QTest::newRow("touching ranges") << table({tier(1, 5), tier(5, 10)}) << false;
        // Only blue is wrong, since 4 does not follow red's max of 5; one bad option fails the
        // whole table.
        QTest::newRow("later option wrong")
            << u"{\"red\":[%1],\"blue\":[%2,%3]}"_s.arg(tier(1, 5), tier(1, 5), tier(4, 8)) << false;
        QTest::newRow("valid") << table({tier(1, 5), tier(6, 10), tier(11, 100)}) << true;
    }

    void check() {
        QFETCH(QString, priceText);
        QFETCH(bool, valid);
        QCOMPARE(checkPriceTiers(json::parseDict(priceText)), valid);
    }

    void postedText() {
        Dict post{{u"productId"_s, u"1005"_s}};
        const QString prices = u"{\"\":[{\"min\":1,\"max\":5,\"pri\":168.16,\"days\":14,\"id\":77},"
                               "{\"min\":5,\"max\":15,\"pri\":\"152.37\",\"days\":\"20\"}]}"_s;
        QVERIFY(priceToPost(prices, post, fieldDefs()));

        // The post keeps productId and gains only aeopSKUPrice.
        QCOMPARE(post.count(), 2);
        const Dict posted = json::parseDict(post.text(u"aeopSKUPrice"_s));
        // The keys are renamed and every value is sent as text. The touching min of 5 is posted as
        // 6, so the table is normalized before posting. A missing id is sent as "". firstKey names
        // the first option, here "".
        const Dict expected = json::parseDict(
            u"{\"\":[{\"amountMin\":\"1\",\"amountMax\":\"5\",\"price\":\"168.16\",\"sendDay\":\"14\",\"id\":"
            u"\"77\"},"
            "{\"amountMin\":\"6\",\"amountMax\":\"15\",\"price\":\"152.37\",\"sendDay\":\"20\",\"id\":\"\"}],"
            "\"firstKey\":\"\"}"_s);
        QCOMPARE(json::toJson(posted), json::toJson(expected));
        // firstKey must stay a text even when it is empty.
        QVERIFY(posted.value(u"firstKey"_s).isText());
    }

    void postedOptionsInOrderAndLimited() {
        Dict post;
        const QStringList six{tier(1, 2), tier(3, 4), tier(5, 6), tier(7, 8), tier(9, 10), tier(11, 12)};
        // Options are posted in the order they were written, not sorted.
        const QString prices = u"{\"红色\":[%1],\"blue\":[%2]}"_s.arg(six.join(u','), tier(1, 9));
        QVERIFY(priceToPost(prices, post, fieldDefs()));

        const Dict posted = json::parseDict(post.text(u"aeopSKUPrice"_s));
        // Three keys: the two options plus firstKey.
        QCOMPARE(posted.count(), 3);
        QCOMPARE(posted.keyAt(0), u"红色"_s);
        QCOMPARE(posted.keyAt(1), u"blue"_s);
        // Six tiers are cut to four.
        QCOMPARE(posted.value(u"红色"_s).toList().count(), 4);
        QCOMPARE(posted.text(u"firstKey"_s), u"红色"_s);
    }

    void unfilledPostsNothing_data() {
        QTest::addColumn<QString>("priceText");
        QTest::newRow("empty text") << QString();
        QTest::newRow("empty table") << u"{}"_s;
        QTest::newRow("option without tiers") << u"{\"\":[]}"_s;
    }

    void unfilledPostsNothing() {
        QFETCH(QString, priceText);
        Dict post{{u"productId"_s, u"1005"_s}};
        // An unfilled or empty price makes priceToPost return false and leave the post as it was.
        QVERIFY(!priceToPost(priceText, post, fieldDefs()));
        QCOMPARE(post.count(), 1);
    }
};

QTEST_APPLESS_MAIN(TestPriceTable)
#include "tst_pricetable.moc"
