/*
 * Checks the fuzzy text matching that maps a collected text to dictionary keys. The pieces under
 * test are an edit distance, a similarity percentage, a score that combines shared words with
 * similarity, and matchKeys, which picks the best key for each part of a text. Reference versions
 * in the anonymous namespace recompute the distance with a full table and the matching by scoring
 * every option in order, and random inputs must agree with them. The last test builds over two
 * thousand category options from a seed file. It checks that a prepared KeyMatcher takes the same
 * keys as the reference.
 */
#include "common/keymatcher.h"
#include "common/text.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <vector>

using namespace velmora;
using namespace Qt::StringLiterals;

namespace {

// The textbook table, for checking the bit-parallel distance.
int referenceDistance(QStringView a, QStringView b) {
    // Only one row of the table is kept. After pass i, row[j] holds the distance between the first
    // i characters of a and the first j characters of b. Row 0 starts as j deletions.
    std::vector<int> row(size_t(b.size()) + 1);
    for (size_t j = 0; j < row.size(); ++j)
        row[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        // diagonal keeps the previous row's value at j-1, saved before that cell is overwritten in
        // this pass.
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int up = row[size_t(j)];
            // The cell takes the cheapest of a deletion, an insertion and a substitution, and a
            // substitution costs 0 when the characters are equal. For kitten and sitting the last
            // cell ends at 3.
            row[size_t(j)] = std::min({up + 1, row[size_t(j - 1)] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = up;
        }
    }
    return row.back();
}

// taken lists the chosen keys in part order. best is the highest score any part reached, and the
// threshold is tested against it.
struct Reference {
    QStringList taken;
    int best = 0;
};

// The matching as defined: every option scored with matchScore, in order.
Reference referenceMatch(const Dict& options, const QString& text, const QString& splitter, bool wordsOnly) {
    Reference result;
    // An empty text has no parts, and an empty splitter keeps the whole text as one part.
    const QStringList parts = text.isEmpty()       ? QStringList()
                              : splitter.isEmpty() ? QStringList{text}
                                                   : text.split(splitter);
    for (const QString& part : parts) {
        int partBest = 0;
        QString key;
        for (qsizetype i = 0; i < options.count(); ++i) {
            const int score = matchScore(part, options.valueAt(i).toText(), wordsOnly);
            // 10100 is the score the tables give texts with the same words. Reaching it stops the
            // walk at once, so a later option that also reaches it never wins.
            if (score == 10100) {
                key = options.keyAt(i);
                partBest = score;
                break;
            }
            // The comparison is strict, so on a tie the earlier key stays.
            if (score > partBest) {
                key = options.keyAt(i);
                partBest = score;
            }
        }
        // A part whose best score is 0 takes no key, but best is still updated from it.
        if (partBest > 0) result.taken.append(key);
        result.best = std::max(result.best, partBest);
    }
    return result;
}

QString referenceMatchKeys(const Dict& options, const QString& text, int forceBest, int threshold,
                           const QString& joiner, const QString& splitter, bool wordsOnly) {
    if (options.isEmpty()) return text;
    const Reference result = referenceMatch(options, text, splitter, wordsOnly);
    // forceBest 1 keeps the keys even when best falls below the threshold. Otherwise a low overall
    // best empties the whole result. One strong part lifts best, though, so a weak part is then
    // kept with it.
    return forceBest != 1 && result.best < threshold ? QString() : result.taken.join(joiner);
}

QString randomText(QRandomGenerator& random, qsizetype length, QStringView alphabet) {
    QString text;
    for (qsizetype i = 0; i < length; ++i)
        text += alphabet[random.bounded(int(alphabet.size()))];
    return text;
}

// "key=option text" items, in order.
Dict dictOf(const QStringList& items) {
    Dict dict;
    for (const QString& item : items)
        dict.set(item.section(u'=', 0, 0), item.section(u'=', 1));
    return dict;
}

} // namespace

class TestTextFuzzy : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void distance_data();
    void distance();
    void distanceAgreesWithTable();
    void distanceBeyond32767();
    void similarity_data();
    void similarity();
    void score_data();
    void score();
    void keys_data();
    void keys();
    void keyMatcherAgreesOnCategories();
};

void TestTextFuzzy::distance_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("expected");

    QTest::newRow("both empty") << QString() << QString() << 0;
    QTest::newRow("one empty") << u"abc"_s << QString() << 3;
    QTest::newRow("kitten") << u"kitten"_s << u"sitting"_s << 3;
    QTest::newRow("case counts") << u"Red"_s << u"red"_s << 1;
    QTest::newRow("Chinese") << u"女装连衣裙"_s << u"连衣裙"_s << 2;
    // The texts are 73 and 71 characters long, more than one 64-bit word, so the distance must
    // carry across words. One inserted b and three deleted letters give 4.
    QTest::newRow("longer than one machine word")
        << QString(70, u'a') + u"xyz"_s << u"b"_s + QString(70, u'a') << 4;
}

void TestTextFuzzy::distance() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, expected);
    QCOMPARE(editDistance(a, b), expected);
    // The distance is symmetric, so both argument orders must give the same value.
    QCOMPARE(editDistance(b, a), expected);
}

void TestTextFuzzy::distanceAgreesWithTable() {
    // The seed is fixed, so every run draws the same 400 pairs, each text 0 to 199 characters
    // long, from letters, a blank, a hyphen and two Chinese characters.
    QRandomGenerator random(7);
    const QString alphabet = u"abcAB -中文"_s;
    for (int round = 0; round < 400; ++round) {
        const QString a = randomText(random, random.bounded(200), alphabet);
        const QString b = randomText(random, random.bounded(200), alphabet);
        QCOMPARE(editDistance(a, b), referenceDistance(a, b));
    }
}

// Both texts are longer than 32767 characters, and the counts must still come out exact.
void TestTextFuzzy::distanceBeyond32767() {
    QRandomGenerator random(11);
    const QString a = randomText(random, 40'000, u"abcdefgh");
    QString b = a;
    for (const int at : {100, 10'000, 20'000, 30'000, 39'900})
        b[at] = u'#'; // a character a lacks, so each costs one edit
    QCOMPARE(editDistance(a, b), 5);
    // 5 edits over 40000 characters gives 1 - 5/40000, which is 99.9875 percent.
    QCOMPARE(similarityPercent(a, b), 100); // 99.9875 rounds up
    // The prefix of 33000 characters leaves 7000 to delete, one edit each.
    QCOMPARE(editDistance(a, a.left(33'000)), 7'000);
}

void TestTextFuzzy::similarity_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("expected");

    QTest::newRow("two empty texts are the same") << QString() << QString() << 100;
    QTest::newRow("one empty") << u"abc"_s << QString() << 0;
    // One edit in three characters is 66.67 percent, which rounds to 67.
    QTest::newRow("two thirds") << u"abc"_s << u"abd"_s << 67;
    // One edit in eight is 87.5 percent and three edits in eight is 62.5 percent. Halves round to
    // the even integer, giving 88 and 62.
    QTest::newRow("87.5 rounds to even 88") << u"abcdefgh"_s << u"abcdefgX"_s << 88;
    QTest::newRow("62.5 rounds to even 62") << u"abcdefgh"_s << u"abcdeXYZ"_s << 62;
}

void TestTextFuzzy::similarity() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, expected);
    QCOMPARE(similarityPercent(a, b), expected);
}

void TestTextFuzzy::score_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("wordsOnly");
    QTest::addColumn<int>("expected");

    QTest::newRow("same word, other case") << u"Red"_s << u"red"_s << false << 10100;
    // Hyphens are removed before comparing, so the hyphenated text equals the joined one.
    QTest::newRow("hyphens removed") << u"red-blue"_s << u"redblue"_s << false << 10100;
    QTest::newRow("one word each, trimmed") << u" red "_s << u"RED"_s << true << 10100;
    QTest::newRow("half the words, words only") << u"red cotton"_s << u"cotton"_s << true << 5100;
    // Both texts share one of the two words. With wordsOnly the score is 5100. Without it the
    // similarity of the two texts is included, and the score falls to 5060.
    QTest::newRow("half the words, with similarity") << u"red cotton"_s << u"cotton"_s << false << 5060;
    QTest::newRow("one word each, different") << u"dress"_s << u"dresses"_s << false << 3550;
    QTest::newRow("case variants are distinct words") << u"Red red"_s << u"RED"_s << true << 3400;
    // Swapping the arguments of the row above doubles the score. Case variants are distinct words,
    // and the share is counted among b's words.
    QTest::newRow("common counts words of b") << u"RED"_s << u"Red red"_s << true << 6800;
    // Equal texts with no words in them still score 0. Chinese characters don't form words here.
    QTest::newRow("no words in either text") << u"女装"_s << u"女装"_s << false << 0;
    QTest::newRow("words only in one text") << u"女装"_s << u"dress"_s << true << 100;
    QTest::newRow("all words shared") << u"Women >> Dresses"_s << u"Dresses Women"_s << true << 10100;
}

void TestTextFuzzy::score() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, wordsOnly);
    QFETCH(int, expected);
    QCOMPARE(matchScore(a, b, wordsOnly), expected);
}

void TestTextFuzzy::keys_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("forceBest");
    QTest::addColumn<QString>("splitter");
    QTest::addColumn<bool>("wordsOnly");
    QTest::addColumn<QString>("expected");

    const QStringList colors{u"1=red dress"_s, u"2=blue shirt"_s, u"3=green hat"_s};
    QTest::newRow("empty dictionary gives the text")
        << QStringList() << u"anything"_s << 0 << QString() << true << u"anything"_s;
    QTest::newRow("below threshold without force")
        << colors << u"yellow coat"_s << 0 << QString() << true << QString();
    QTest::newRow("below threshold with force")
        << colors << u"red warm coat"_s << 1 << QString() << true << u"1"_s;
    QTest::newRow("weak match without force")
        << colors << u"red warm coat"_s << 0 << QString() << true << QString();
    QTest::newRow("at threshold without force")
        << colors << u"red coat"_s << 0 << QString() << true << u"1"_s;
    // One word each: similarityPercent 67 x 50 is the threshold itself, which is enough.
    QTest::newRow("exactly the threshold without force")
        << QStringList{u"1=abd"_s} << u"abc"_s << 0 << QString() << true << u"1"_s;
    QTest::newRow("tie keeps the earlier key") << QStringList{u"a=red dress"_s, u"b=red shirt"_s}
                                               << u"red coat"_s << 1 << QString() << true << u"a"_s;
    // Shirt matches exactly, so the walk stops and b is never tried.
    QTest::newRow("same text ends the walk")
        << QStringList{u"a=Shirt"_s, u"b=shirt"_s} << u"SHIRT"_s << 0 << QString() << true << u"a"_s;
    QTest::newRow("all scores 0 take nothing")
        << QStringList{u"a=女装"_s} << u"男装"_s << 1 << QString() << true << QString();
    QTest::newRow("parts joined in order")
        << colors << u"green hat|red dress"_s << 0 << u"|"_s << true << u"3,1"_s;
    QTest::newRow("strong part carries a weak one")
        << colors << u"blue shirt|red warm coat"_s << 0 << u"|"_s << true << u"2,1"_s;
    QTest::newRow("part without a key adds nothing")
        << colors << u"男装|blue shirt"_s << 0 << u"|"_s << false << u"2"_s;
    QTest::newRow("empty text has no parts") << colors << QString() << 1 << QString() << false << QString();
}

void TestTextFuzzy::keys() {
    QFETCH(QStringList, options);
    QFETCH(QString, text);
    QFETCH(int, forceBest);
    QFETCH(QString, splitter);
    QFETCH(bool, wordsOnly);
    QFETCH(QString, expected);
    const Dict dict = dictOf(options);
    // Each row runs through both the fast matchKeys and the reference with the same threshold,
    // joiner and splitter, so the table checks the reference too.
    QCOMPARE(matchKeys(dict, text, forceBest, 3350, u","_s, splitter, wordsOnly), expected);
    QCOMPARE(referenceMatchKeys(dict, text, forceBest, 3350, u","_s, splitter, wordsOnly), expected);
}

// Category paths and collected texts of the kind collection maps, from real
// marketplace category names; the prepared matcher must take exactly the keys
// that scoring every option takes.
void TestTextFuzzy::keyMatcherAgreesOnCategories() {
    // The seed folder comes from VELMORA_SEED_DIR. A missing file fails the test instead of
    // skipping it.
    QFile file(qEnvironmentVariable("VELMORA_SEED_DIR") + u"/aliexpress-category-list-l1-l2-2024.json"_s);
    QVERIFY2(file.open(QIODevice::ReadOnly), "seed/aliexpress-category-list-l1-l2-2024.json is missing");
    // The file is read as result.resultList, an array of groups, each with a name and a list of
    // children that have their own names.
    const QJsonArray top = QJsonDocument::fromJson(file.readAll())
                               .object()
                               .value(u"result"_s)
                               .toObject()
                               .value(u"resultList"_s)
                               .toArray();
    const QStringList kinds{u"Women's"_s, u"Men's"_s, u"Kids"_s, u"Summer"_s, u"Other"_s};
    Dict options;
    QStringList names;
    for (const QJsonValue& group : top) {
        const QString first = group[u"name"_s].toString();
        for (const QJsonValue& child : group[u"list"_s].toArray()) {
            const QString second = child[u"name"_s].toString();
            names.append(second);
            // Each second-level name gets five options, keyed by a running count as text starting
            // at "1". Each option holds first >> second >> kind second.
            for (const QString& kind : kinds)
                options.set(QString::number(options.count() + 1),
                            QString(first + u" >> "_s + second + u" >> "_s + kind + u' ' + second));
        }
    }
    // The count confirms that the seed file really loaded and gave a large set of options.
    QVERIFY(options.count() > 2000);

    QRandomGenerator random(3);
    QStringList texts{u"Women Summer Dress"_s,
                      u"mobile phone case"_s,
                      u"LED light strip 5m"_s,
                      u"女装"_s,
                      u"red-blue t-shirt"_s,
                      u"Men's Watches"_s,
                      u"phone"_s};
    for (int i = 0; i < 40; ++i) {
        // The names are random. Every third one is lowercased with a kind appended, and every
        // fourth has its blanks turned into hyphens, so the texts differ from the option wording.
        QString text = names[random.bounded(int(names.size()))];
        if (i % 3 == 0) text = text.toLower() + u' ' + kinds[random.bounded(int(kinds.size()))];
        if (i % 4 == 1) text.replace(u' ', u'-');
        texts.append(text);
    }

    const KeyMatcher matcher(options);
    // With forceBest 1 the matcher must give exactly the reference keys. With forceBest 0 it must
    // give them only when the best reaches 3350, and an empty string otherwise.
    for (const bool wordsOnly : {true, false}) {
        for (const QString& text : std::as_const(texts)) {
            const Reference reference = referenceMatch(options, text, QString(), wordsOnly);
            const QString expected = reference.taken.join(u"|||"_s);
            QCOMPARE(matcher.matchKeys(text, 1, 3350, u"|||"_s, QString(), wordsOnly), expected);
            QCOMPARE(matcher.matchKeys(text, 0, 3350, u"|||"_s, QString(), wordsOnly),
                     reference.best < 3350 ? QString() : expected);
        }
    }
}

QTEST_GUILESS_MAIN(TestTextFuzzy)
#include "tst_textfuzzy.moc"
