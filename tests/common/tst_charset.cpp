/*
 * Tests the charset helpers in common/charset.h on their own, with no network: turning text into
 * bytes under a named charset and back, dropping byte order marks, decoding a real GBK page,
 * CRC-32 hex of text and of files, and whole-file reads. Each test calls the helpers directly and
 * compares against fixed bytes or hex. realGbkPage depends on the real-data page named in
 * VELMORA_REQUIRE_REALDATA.
 */
#include "common/charset.h"
#include "support/testdata.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace velmora;
using namespace Qt::StringLiterals;

class TestCharset : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void byteOrderMarkDropped();
    void realGbkPage();
    void crcOfText_data();
    void crcOfText();
    void crcOfFile();
    void readBytes();
};

// Every row is checked both ways, so its bytes must be exactly what encoding gives and what
// decoding takes back. Charset names match in any case, "gb2312" is read through GBK, "Unicode"
// means UTF-16LE with no mark, and a name nothing knows falls back to UTF-8.
void TestCharset::roundTrip_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("charset");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("GBK") << u"中文a"_s << u"GBK"_s << QByteArray::fromHex("d6d0cec461");
    QTest::newRow("gbk lower case") << u"中文"_s << u"gbk"_s << QByteArray::fromHex("d6d0cec4");
    QTest::newRow("GB2312 read as GBK") << u"镕"_s << u"gb2312"_s << QByteArray::fromHex("e946");
    QTest::newRow("UTF-8 without mark") << u"中a"_s << u"UTF-8"_s << QByteArray::fromHex("e4b8ad61");
    QTest::newRow("utf-8 lower case") << u"é"_s << u"utf-8"_s << QByteArray::fromHex("c3a9");
    QTest::newRow("UNICODE is UTF-16LE without mark")
        << u"A中"_s << u"Unicode"_s << QByteArray::fromHex("41002d4e");
    QTest::newRow("unknown charset is UTF-8")
        << u"中"_s << u"no-such-charset"_s << QByteArray::fromHex("e4b8ad");
    QTest::newRow("empty") << QString() << u"GBK"_s << QByteArray();
}

void TestCharset::roundTrip() {
    QFETCH(QString, text);
    QFETCH(QString, charset);
    QFETCH(QByteArray, bytes);
    QCOMPARE(textToBytes(text, charset), bytes);
    QCOMPARE(bytesToText(bytes, charset), text);
}

// A leading mark is removed on decoding for UTF-8 and for UTF-16LE alike, so it never reaches the
// text.
void TestCharset::byteOrderMarkDropped() {
    QCOMPARE(bytesToText(QByteArray::fromHex("efbbbf61"), u"UTF-8"_s), u"a"_s);
    QCOMPARE(bytesToText(QByteArray::fromHex("fffe6100"), u"UNICODE"_s), u"a"_s);
    // A character without a GBK code becomes "?", never a crash.
    QCOMPARE(textToBytes(u"a😀"_s, u"GBK"_s).left(2), QByteArray("a?"));
    // A lone surrogate still gives some bytes rather than an empty array.
    QCOMPARE(textToBytes(QString(QChar(0xD800)), u"UTF-8"_s).isEmpty(), false);
}

void TestCharset::realGbkPage() {
    VELMORA_REQUIRE_REALDATA(u"opengraphscraperpages/tmall.html"_s);
    const QByteArray bytes = readFileBytes(test::realDataPath(u"opengraphscraperpages/tmall.html"_s));
    const QString page = bytesToText(bytes, u"GBK"_s);
    QVERIFY(page.contains(u"<title>【官网价直降】Apple/苹果 iPhone 11"_s));
    // A few bytes have no GBK character; the decoding goes on past them.
    QVERIFY(page.endsWith(u"</body></html>\n"_s));
}

void TestCharset::crcOfText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // The hex is upper case and always eight digits, so a small CRC keeps its leading zeros.
    QTest::newRow("abc") << u"abc"_s << u"352441C2"_s;
    QTest::newRow("check value") << u"123456789"_s << u"CBF43926"_s;
    QTest::newRow("empty, zero-filled") << QString() << u"00000000"_s;
    QTest::newRow("GBK bytes") << u"中"_s << u"1068A2B2"_s;
}

void TestCharset::crcOfText() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(crc32Hex(text), expected);
}

// The same bytes must give the same CRC however the file is read: with 1 as the second argument
// and with the default, and the same as crc32Hex of the text. The text is plain ASCII, so its
// encoded bytes equal the file's.
void TestCharset::crcOfFile() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString empty = dir.filePath(u"empty.jpg"_s);
    const QString digits = dir.filePath(u"digits.jpg"_s);
    QFile file(empty);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    file.setFileName(digits);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // 9,000 bytes: several 1 KiB chunks and a part of one.
    file.write(QByteArray("123456789").repeated(1000));
    file.close();

    // A missing file and a folder give an empty string, while an empty file gives eight zeros, so
    // a caller can tell "no file" from "empty file".
    QCOMPARE(fileCrc32(dir.filePath(u"missing.jpg"_s)), QString());
    QCOMPARE(fileCrc32(empty), u"00000000"_s);
    QCOMPARE(fileCrc32(digits, 1), crc32Hex(QString(u"123456789"_s).repeated(1000)));
    QCOMPARE(fileCrc32(digits), fileCrc32(digits, 1));
    QCOMPARE(fileCrc32(dir.path()), QString());
}

// The zero byte in the middle shows reading doesn't stop at a NUL. A missing file gives an empty
// array rather than an error.
void TestCharset::readBytes() {
    QTemporaryDir dir;
    QFile file(dir.filePath(u"b.bin"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromHex("00ff10"));
    file.close();
    QCOMPARE(readFileBytes(file.fileName()), QByteArray::fromHex("00ff10"));
    QCOMPARE(readFileBytes(dir.filePath(u"missing"_s)), QByteArray());
}

QTEST_GUILESS_MAIN(TestCharset)
#include "tst_charset.moc"
