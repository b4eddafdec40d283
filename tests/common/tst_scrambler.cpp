/*
 * Checks scramble and descramble, which change characters in the printable ASCII range using an
 * effective key built from a key and a suffix. Characters outside that range are left as they are.
 * Known answers pin the exact output. Round trips show that descramble undoes scramble with the
 * same key and suffix. The remaining tests cover two nested keys, the collision between tilde and
 * blank, and texts that pass through unchanged.
 */
#include "common/scrambler.h"

#include <QTest>

using namespace velmora;
using namespace Qt::StringLiterals;

namespace {
// The suffix is shared by every call, and descramble must get the same one to undo scramble.
const QString suffix = QStringLiteral("k9#");
}

class TestScrambler : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void knownAnswers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("scrambled");

        // Key "k9#": the first character takes '9', the second '#', the third 'k'.
        QTest::newRow("suffix only") << u"Abc"_s << QString() << u"ZeP"_s;
        // A one-character key: the first character is shifted by the suffix's first character.
        QTest::newRow("one-char key") << u"A"_s << u"x"_s << u"."_s;
        QTest::newRow("other one-char key") << u"A"_s << u"y"_s << u"."_s;
        // Control and non-ASCII characters keep their place and still count.
        QTest::newRow("mixed") << u"\tA中c"_s << QString() << u"\tD中|"_s;
    }

    // Each row is checked in both directions, so every known answer also confirms that descramble
    // inverts it.
    void knownAnswers() {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(QString, scrambled);
        QCOMPARE(scramble(text, key, suffix), scrambled);
        QCOMPARE(descramble(scrambled, key, suffix), text);
    }

    void roundTrip_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");

        QString printable;
        // The loop covers code units 32 to 125. The tilde (126) is left out because it scrambles
        // like the blank and would not round-trip.
        for (char16_t c = 32; c < 126; ++c)
            printable.append(QChar(c));
        QTest::newRow("all printable, empty key") << printable << QString();
        QTest::newRow("all printable, one-char key") << printable << u"v"_s;
        QTest::newRow("all printable, account key") << printable << u"seller_01"_s;
        QTest::newRow("json with chinese")
            << u"{\"burl\":\"http://a.b/c?d=1\",\"tel\":\"电话 400\"}"_s << u"v"_s;
        QTest::newRow("line breaks") << u"a\r\nb\tc"_s << u"qmzt"_s;
    }

    void roundTrip() {
        QFETCH(QString, text);
        QFETCH(QString, key);
        const QString scrambled = scramble(text, key, suffix);
        // Each character maps to exactly one character, so the length must stay the same.
        QCOMPARE(scrambled.size(), text.size());
        // Every non-empty text used here has some character that moves, so the output must differ
        // from the input.
        QVERIFY(scrambled != text || text.isEmpty());
        QCOMPARE(descramble(scrambled, key, suffix), text);
    }

    void twoKeysUndoneInTheSameOrder() {
        const QString text = u"Product title, 12.50 USD | 红色"_s;
        const QString key1 = u"qmzt"_s;
        const QString key2 = u"hbrx"_s;
        const QString stored = scramble(scramble(text, key1, suffix), key2, suffix);
        // Applying the second key must change the stored text, which shows that the second layer
        // does something.
        QVERIFY(stored != scramble(text, key1, suffix));
        // Undoing key1 first, the same order in which the keys were applied, still returns the
        // original text.
        QCOMPARE(descramble(descramble(stored, key1, suffix), key2, suffix), text);
    }

    void tildeCollidesWithBlank() {
        // Position 1 takes '9' (above the blank): the tilde and the blank scramble alike.
        QCOMPARE(scramble(u"~"_s, QString(), suffix), scramble(u" "_s, QString(), suffix));
        // The middle character comes back as a blank, so a tilde is lost in a round trip.
        QCOMPARE(descramble(scramble(u"a~b"_s, QString(), suffix), QString(), suffix), u"a b"_s);
    }

    void passThrough_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("chinese") << u"中文标题测试"_s;
        QTest::newRow("control characters") << u"\t\r\n\x01"_s;
    }

    void passThrough() {
        QFETCH(QString, text);
        // Texts with no character in the printable ASCII range come out unchanged in both
        // directions, and an empty text stays empty.
        QCOMPARE(scramble(text, u"v"_s, suffix), text);
        QCOMPARE(descramble(text, u"v"_s, suffix), text);
    }

    void emptyEffectiveKeyLeavesTextAlone() {
        // With both the key and the suffix empty there is nothing to shift by, so the text is
        // returned as it is.
        QCOMPARE(scramble(u"abc"_s, QString(), QString()), u"abc"_s);
        QCOMPARE(descramble(u"abc"_s, QString(), QString()), u"abc"_s);
    }
};

QTEST_APPLESS_MAIN(TestScrambler)
#include "tst_scrambler.moc"
