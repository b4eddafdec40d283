/*
 * Tests the small shared helpers for text, dictionaries, file size and waiting. The table-driven
 * checks each pair a _data method with a method that runs one row. The wait tests time waitSeconds
 * with a QElapsedTimer and use a zero-delay timer to show that events keep running during a wait.
 */
#include "common/text.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace velmora;
using namespace Qt::StringLiterals;

class TestText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void trim_data();
    void trim();
    void join_data();
    void join();
    void joinDictionaryKeys();
    void invert();
    void size();
    void waitIsShortForShortWaits();
    void waitProcessesEvents();
};

void TestText::trim_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("blanks") << u"  a b  "_s << u"a b"_s;
    // Only the blank character is stripped. Tabs and line breaks at either end stay.
    QTest::newRow("tabs and line breaks stay") << u"\t a\n "_s << u"\t a\n"_s;
    QTest::newRow("only blanks") << u"   "_s << QString();
    // U+00A0 is not the plain blank, so it stays in place.
    QTest::newRow("no-break space stays") << u"\u00A0a"_s << u"\u00A0a"_s;
}

void TestText::trim() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(trimBlanks(text), expected);
}

void TestText::join_data() {
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("expected");

    // An empty first item adds no leading separator, but later empty items still add theirs, which
    // gives "a,,b" rather than ",a,,b".
    QTest::newRow("leading empty item adds no separator")
        << QStringList{QString(), u"a"_s, QString(), u"b"_s} << u"a,,b"_s;
    QTest::newRow("trailing empty item") << QStringList{u"a"_s, QString()} << u"a,"_s;
    QTest::newRow("nothing") << QStringList() << QString();
}

void TestText::join() {
    QFETCH(QStringList, items);
    QFETCH(QString, expected);
    QCOMPARE(joinItems(items, u","_s), expected);
}

void TestText::joinDictionaryKeys() {
    const Dict dict{{u"b"_s, u"1"_s}, {u"a"_s, u"2"_s}, {u"c"_s, u"3"_s}};
    // Joining a Dict joins its keys in insertion order, not in sorted order.
    QCOMPARE(joinItems(dict, u"|||"_s), u"b|||a|||c"_s);
}

void TestText::invert() {
    // Values become keys as text. " red " is trimmed so it merges with "red", and the number 7
    // becomes "7".
    const Dict dict{{u"k1"_s, u" red "_s}, {u"k2"_s, u"blue"_s}, {u"k3"_s, u"red"_s}, {u"k4"_s, 7}};
    const Dict inverted = invertDictionary(dict);
    // The later key replaces the earlier one's value, in the earlier position.
    QCOMPARE(std::vector<QString>(inverted.keys()), (std::vector<QString>{u"red"_s, u"blue"_s, u"7"_s}));
    QCOMPARE(inverted.text(u"red"_s), u"k3"_s);
    QCOMPARE(inverted.text(u"blue"_s), u"k2"_s);
    QCOMPARE(inverted.text(u"7"_s), u"k4"_s);
}

void TestText::size() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(u"f.bin"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(1234, 'x'));
    file.close();
    // fileSize gives the byte count of a file and 0 for a missing path or for a folder.
    QCOMPARE(fileSize(file.fileName()), 1234);
    QCOMPARE(fileSize(dir.filePath(u"missing"_s)), 0);
    QCOMPARE(fileSize(dir.path()), 0);
}

void TestText::waitIsShortForShortWaits() {
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer clock;
        clock.start();
        // Each of five rounds waits 10 ms. The elapsed time must be at least 9.9 ms, which allows
        // for timer rounding, and under 200 ms.
        waitSeconds(0.01);
        const double waited = double(clock.nsecsElapsed()) / 1e9;
        QVERIFY2(waited >= 0.0099, qPrintable(QString::number(waited)));
        QVERIFY2(waited < 0.2, qPrintable(QString::number(waited)));
    }
}

void TestText::waitProcessesEvents() {
    bool fired = false;
    // A zero-delay timer fires only when events are processed, so fired shows that waitSeconds
    // runs the event loop while it waits.
    QTimer::singleShot(0, this, [&] { fired = true; });
    waitSeconds(0.05);
    QVERIFY(fired);
}

QTEST_GUILESS_MAIN(TestText)
#include "tst_text.moc"
