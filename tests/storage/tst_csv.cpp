/*
 * Tests the CSV layer: csv::parse and csv::line on fixed, random and oversized text, the reader's
 * limits and row line numbers, GBK file reading and writing, the schema.ini layout reader, and
 * CsvTable with the record helpers. Most checks compare only the field texts of parsed rows, taken
 * out by fieldsOf; the limit tests look at each row's tooLarge and unterminated flags instead. The
 * table tests write schema.ini and product.csv into a temporary folder, open them with CsvTable,
 * append rows built with CsvRecordRow and read them back with readRecord.
 */
#include "common/charset.h"
#include "storage/csv.h"
#include "storage/csvtable.h"
#include "storage/records.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace Qt::StringLiterals;

namespace {

// Drops each row's line number and flags, leaving only the fields to compare.
QList<QStringList> fieldsOf(const QList<csv::Row>& rows) {
    QList<QStringList> fields;
    for (const csv::Row& row : rows)
        fields.append(row.fields);
    return fields;
}

bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // True only when the file opens and every byte is written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A schema.ini section for product.csv declaring a header row and three columns, name1, pic and
// id, in that order.
const QByteArray schema = "[product.csv]\r\nColNameHeader=true\r\nFormat=Delimited(,)\r\n"
                          "Col1=name1 Char width 128\r\nCol2=pic memo\r\nCol3=id Char width 50\r\n";

} // namespace

class TestCsv : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<QStringList>>("rows");
        using L = QList<QStringList>;
        QTest::newRow("plain") << u"a,b,c\r\n1,2,3"_s
                               << L{{u"a"_s, u"b"_s, u"c"_s}, {u"1"_s, u"2"_s, u"3"_s}};
        QTest::newRow("empty fields") << u",,\n"_s << L{{u""_s, u""_s, u""_s}};
        QTest::newRow("quoted comma") << u"\"a,b\",c"_s << L{{u"a,b"_s, u"c"_s}};
        QTest::newRow("doubled quotes") << u"\"say \"\"hi\"\"\",x"_s << L{{u"say \"hi\""_s, u"x"_s}};
        QTest::newRow("line breaks inside quotes")
            << u"\"one\r\ntwo\nthree\",4\r\n5,6"_s << L{{u"one\r\ntwo\nthree"_s, u"4"_s}, {u"5"_s, u"6"_s}};
        QTest::newRow("empty quoted field") << u"\"\",x"_s << L{{u""_s, u"x"_s}};
        // CR alone, LF alone and CRLF each end a row, and blank lines give no row at all.
        QTest::newRow("LF, CR and blank lines")
            << u"a\n\r\nb\rc\r\n\r\n"_s << L{{u"a"_s}, {u"b"_s}, {u"c"_s}};
        // A quote in the middle of an unquoted field is kept as text; in the next row a closing
        // quote followed by more text drops the quotes and joins the two parts.
        QTest::newRow("quote inside unquoted field") << u"ab\"c,d"_s << L{{u"ab\"c"_s, u"d"_s}};
        QTest::newRow("text after closing quote") << u"\"ab\"c,d"_s << L{{u"abc"_s, u"d"_s}};
        QTest::newRow("trailing comma at end") << u"a,"_s << L{{u"a"_s, u""_s}};
        QTest::newRow("Chinese") << u"产品名称,\"图片,二\""_s << L{{u"产品名称"_s, u"图片,二"_s}};
        QTest::newRow("nothing") << QString() << L{};
    }
    void parse() {
        QFETCH(QString, text);
        QFETCH(QList<QStringList>, rows);
        QCOMPARE(fieldsOf(csv::parse(text)), rows);
    }

    void roundTrip_data() {
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("specials") << QStringList{u"a,b"_s, u"\"q\""_s,    u"line\r\nbreak"_s,
                                                 u""_s,    u" padded "_s, u"x"_s};
        QTest::newRow("scrambled-looking")
            << QStringList{u"\"\",,\""_s, u"~!@#$%^&*()_+"_s, u"中文\"引号\""_s};
        // parse drops blank lines, so this passes only if line() writes a lone empty field as
        // something other than an empty line.
        QTest::newRow("one empty field") << QStringList{u""_s};
    }
    void roundTrip() {
        QFETCH(QStringList, fields);
        // A second row is added so the test also proves line() ends its row and the next row
        // starts clean.
        const QString text = csv::line(fields) + csv::line({u"next"_s});
        QCOMPARE(fieldsOf(csv::parse(text)), (QList<QStringList>{fields, {u"next"_s}}));
    }

    // Random rows of the characters that matter survive writing and reading.
    void randomRoundTrip() {
        // A fixed seed, so every run writes the same rows.
        QRandomGenerator random(16);
        const QString alphabet = u"ab ,\"\r\n中~"_s;
        QList<QStringList> written;
        QString text;
        for (int r = 0; r < 500; ++r) {
            QStringList fields;
            // Two to seven fields per row, so no row is written as an empty line even when all its
            // fields are empty.
            const int count = 2 + random.bounded(6);
            for (int f = 0; f < count; ++f) {
                QString field;
                const int length = random.bounded(12);
                for (int i = 0; i < length; ++i) field += alphabet.at(random.bounded(int(alphabet.size())));
                fields.append(field);
            }
            written.append(fields);
            text += csv::line(fields);
        }
        QCOMPARE(fieldsOf(csv::parse(text)), written);
    }

    // Random text never breaks the reader: it ends, and keeps to its limits.
    void randomText() {
        QRandomGenerator random(4180);
        csv::Limits limits;
        limits.maxFieldChars = 40;
        limits.maxFields = 8;
        const QString alphabet = u"x,\"\r\n"_s;
        for (int round = 0; round < 200; ++round) {
            QString text;
            const int length = random.bounded(400);
            for (int i = 0; i < length; ++i) text += alphabet.at(random.bounded(int(alphabet.size())));
            for (const csv::Row& row : csv::parse(text, limits)) {
                QVERIFY(row.fields.size() <= limits.maxFields);
                for (const QString& field : row.fields) QVERIFY(field.size() <= limits.maxFieldChars);
            }
        }
    }

    void rowLines() {
        const QList<csv::Row> rows = csv::parse(u"a\r\n\"b\r\nc\",d\r\n\r\ne");
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0).line, 1);
        QCOMPARE(rows.at(1).line, 2);
        QCOMPARE(rows.at(2).line, 5);
    }

    // A hostile file cannot make the reader keep more than its limits, and
    // the rows after a bad one are still read.
    void limits_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("tooLarge");
        QTest::addColumn<bool>("unterminated");
        QTest::addColumn<int>("rows");
        // 100 characters pass maxFieldChars 50; the ok row after it must still be read.
        QTest::newRow("huge field") << (QString(100, u'x') + QStringLiteral(",b\r\nok")) << true << false
                                    << 2;
        QTest::newRow("huge quoted field")
            << (u'"' + QString(100, u'x') + QStringLiteral("\"\r\nok")) << true << false << 2;
        // 20 commas make 21 fields, over maxFields 10.
        QTest::newRow("too many fields")
            << (QString(20, u',') + QStringLiteral("\r\nok")) << true << false << 2;
        // An unclosed quote takes in the rest of the text, so only one row comes back, flagged
        // unterminated.
        QTest::newRow("unclosed quote")
            << QStringLiteral("a,\"never closed\r\nmore,rows\r\n") << false << true << 1;
    }
    void limits() {
        QFETCH(QString, text);
        QFETCH(bool, tooLarge);
        QFETCH(bool, unterminated);
        QFETCH(int, rows);
        csv::Limits limits;
        limits.maxFieldChars = 50;
        limits.maxFields = 10;
        const QList<csv::Row> parsed = csv::parse(text, limits);
        QCOMPARE(parsed.size(), rows);
        QCOMPARE(parsed.first().tooLarge, tooLarge);
        QCOMPARE(parsed.first().unterminated, unterminated);
        // A row over a limit or left unterminated carries no fields, only its flags.
        QVERIFY(parsed.first().fields.isEmpty());
        if (rows == 2) QCOMPARE(parsed.last().fields, QStringList{QStringLiteral("ok")});
    }

    void rowCharsBounded() {
        csv::Limits limits;
        limits.maxFieldChars = 50;
        limits.maxFields = 100;
        limits.maxRowChars = 120;
        // Five fields of 40 characters keep within the field limits, but the row is 5 × 40 + 4
        // commas = 204 characters, over maxRowChars 120.
        QStringList many(5, QString(40, u'y'));
        const QList<csv::Row> parsed = csv::parse(csv::line(many), limits);
        QCOMPARE(parsed.size(), 1);
        QVERIFY(parsed.first().tooLarge);
    }

    // Every character survives the file, also those GBK has no code for.
    void fileBytes() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f.csv"));
        const QString text = csv::line({QStringLiteral("产品"), QStringLiteral("€😀")});
        // The last argument is false here and true below, where the second write adds to the text
        // rather than replacing it.
        QVERIFY(csv::writeFile(path, text, false));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The file starts with the GBK bytes of the first field, yet reading it back must give the
        // whole text, including the characters after it.
        QVERIFY(bytes.startsWith(textToBytes(QStringLiteral("产品,"), QStringLiteral("GBK"))));
        QCOMPARE(csv::readFile(path), text);
        QVERIFY(csv::writeFile(path, csv::line({QStringLiteral("二")}), true));
        QCOMPARE(csv::readFile(path), text + csv::line({QStringLiteral("二")}));
        QCOMPARE(csv::readFile(path, 4), QString()); // larger than allowed
    }

    void layout() {
        // The section is found by file name regardless of case, and the other section's columns
        // are not mixed in.
        const CsvLayout layout = readCsvLayout(
            QString::fromLatin1(schema) + QStringLiteral("[other.csv]\r\nCol1=zzz memo\r\nCol4=gap memo"),
            QStringLiteral("PRODUCT.CSV"));
        QCOMPARE(layout.columns, (QStringList{u"name1"_s, u"pic"_s, u"id"_s}));
        QVERIFY(layout.header);
        QVERIFY(readCsvLayout(QString::fromLatin1(schema), QStringLiteral("x.csv")).columns.isEmpty());
    }

    // readRecord reads a CSV row as it reads a table row; writeRecord fills a
    // new CSV row by column name.
    void tableRecords() {
        QTemporaryDir dir;
        QVERIFY(writeBytes(dir.filePath(QStringLiteral("schema.ini")), schema));
        QVERIFY(writeBytes(dir.filePath(QStringLiteral("product.csv")),
                           textToBytes(QStringLiteral("名称,图片,id"), QStringLiteral("GBK"))));
        CsvTable table;
        QVERIFY(table.open(dir.path(), QStringLiteral("product.csv")));
        QCOMPARE(table.count(), 0);

        CsvRecordRow row(table.columns());
        // id is trimmed to 7 on write, and name1, with its comma and quotes, is quoted with
        // doubled quotes, as the file text below shows; pic is left empty.
        QVERIFY(writeRecord(row, Dict{{QStringLiteral("id"), QStringLiteral(" 7 ")},
                                      {QStringLiteral("name1"), QStringLiteral("Dress, \"red\"")}}));
        // set refuses a column the layout does not name.
        QVERIFY(!CsvRecordRow(table.columns()).set(QStringLiteral("nosuch"), QString()));
        table.append(row.fields());
        CsvRecordRow short_(table.columns());
        short_.set(QStringLiteral("name1"), QStringLiteral("second"));
        table.append(short_.fields());
        QVERIFY(table.save());

        // Rows are written as CRLF lines under the original header, and columns never set are
        // written empty.
        QCOMPARE(csv::readFile(dir.filePath(QStringLiteral("product.csv"))),
                 QStringLiteral("名称,图片,id\r\n\"Dress, \"\"red\"\"\",,7\r\nsecond,,\r\n"));

        CsvTable back;
        QVERIFY(back.open(dir.path(), QStringLiteral("product.csv")));
        QCOMPARE(back.count(), 2);
        QCOMPARE(back.titles(), (QStringList{u"名称"_s, u"图片"_s, u"id"_s}));
        const Dict first = readRecord(back);
        // readRecord keys follow the layout's column order, not the header titles.
        QCOMPARE(first.keys(), (std::vector<QString>{u"name1"_s, u"pic"_s, u"id"_s}));
        QCOMPARE(first.text(QStringLiteral("name1")), QStringLiteral("Dress, \"red\""));
        QCOMPARE(first.text(QStringLiteral("id")), QStringLiteral("7"));
        back.next();
        QCOMPARE(readRecord(back).text(QStringLiteral("name1")), QStringLiteral("second"));
        back.next();
        QVERIFY(back.atEnd());
    }

    void missingLayoutOrFile() {
        QTemporaryDir dir;
        CsvTable table;
        // Opening fails with no schema.ini, and still fails once the layout exists but product.csv
        // does not.
        QVERIFY(!table.open(dir.path(), QStringLiteral("product.csv")));
        QVERIFY(writeBytes(dir.filePath(QStringLiteral("schema.ini")), schema));
        QVERIFY(!table.open(dir.path(), QStringLiteral("product.csv")));
    }

    void brokenRowsCounted() {
        QTemporaryDir dir;
        QVERIFY(writeBytes(dir.filePath(QStringLiteral("schema.ini")), schema));
        QVERIFY(writeBytes(dir.filePath(QStringLiteral("product.csv")), "h1,h2,h3\r\na,b,1\r\n\"c,d"));
        CsvTable table;
        QVERIFY(table.open(dir.path(), QStringLiteral("product.csv")));
        // The unclosed quote at the end gives no row but one skipped row.
        QCOMPARE(table.count(), 1);
        QCOMPARE(table.skippedRows(), 1);
    }
};

QTEST_GUILESS_MAIN(TestCsv)
#include "tst_csv.moc"
