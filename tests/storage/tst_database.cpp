/*
 * Tests the encrypted database layer, record writing and the text file helpers against a copy of
 * the staged program folder in a temporary directory. initTestCase makes that copy first, and each
 * later test opens its own Database on data/sys.jpg from it, using the password read from
 * Settings. The tests check that a file opens with the right password and not with a wrong or
 * empty one, and that bound values keep quotes and statement text as plain data. They also check
 * that column lists follow ALTER TABLE, that queryNumbers keeps 64-bit values and empties its list
 * on failure, and that writeTextFile replaces a file's whole content.
 */
#include "common/charset.h"
#include "startup/settings.h"
#include "storage/database.h"
#include "storage/files.h"
#include "storage/recordrow.h"
#include "support/stagecopy.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;

// Each slot opens its own Database on the shared copy; a test that adds a row or table removes it
// again, so later tests and data rows start from the same file.
class TestDatabase : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Read once per test object; the right-password row expects the staged sys.jpg to open with
    // this value.
    QString password_ = Settings().value(Settings::databasePassword);

    // Points into the temporary copy, so writes from the tests land there and not in the staged
    // folder.
    QString sysPath() const { return dir_.filePath(QStringLiteral("data/sys.jpg")); }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        // Must succeed before any other slot runs, since every path below is inside the folder
        // this copy fills.
        QVERIFY2(test::copyStagedData(dir_.path()), "the staged program folder is missing");
    }

    void opensWithThePasswordOnly_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("opens");
        // Only the not-a-database file comes from VELMORA_TEST_DATA; every other path is inside
        // the temporary copy.
        const QString data = qEnvironmentVariable("VELMORA_TEST_DATA") + QStringLiteral("/storage/");
        QTest::newRow("right password") << sysPath() << password_ << true;
        QTest::newRow("wrong password") << sysPath() << QStringLiteral("not-the-password") << false;
        QTest::newRow("empty password") << sysPath() << QString() << false;
        QTest::newRow("not a database") << data + QStringLiteral("notadatabase.jpg") << password_ << false;
        // none.jpg does not exist, so this row checks that opening a missing path fails instead of
        // making a new empty database.
        QTest::newRow("missing file") << dir_.filePath(QStringLiteral("data/none.jpg")) << password_ << false;
    }
    void opensWithThePasswordOnly() {
        QFETCH(QString, path);
        QFETCH(QString, password);
        QFETCH(bool, opens);
        Database db;
        QCOMPARE(openDatabase(db, path, password), opens);
        QCOMPARE(db.isOpen(), opens);
        // The error text must not echo the password; the empty row is skipped because every string
        // contains the empty string.
        if (!password.isEmpty()) QVERIFY(!db.lastError().contains(password));
        if (opens) {
            // A good open is proved by reading real data: the staged acc table holds one account
            // named test.
            QCOMPARE(db.query(QStringLiteral("select acc from acc")).columnTexts(QStringLiteral("acc")),
                     QStringList{QStringLiteral("test")});
        } else {
            // After a failed open, a query gives an invalid record set instead of running.
            QVERIFY(!db.query(QStringLiteral("select 1")).isValid());
        }
        // A failed open never creates the file it was given.
        if (path.endsWith(QLatin1StringView("none.jpg"))) QVERIFY(!QFile::exists(path));
    }

    void bindsValuesAndCountsRows_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("quote") << QStringLiteral("o'brien");
        // Because the value is bound, this text must be stored and read back unchanged, and the
        // acc table must survive it.
        QTest::newRow("statement text") << QStringLiteral("x'; drop table acc; --");
        QTest::newRow("double quote") << QStringLiteral("say \"hi\"");
        QTest::newRow("chinese") << QStringLiteral("卖家账户");
    }
    void bindsValuesAndCountsRows() {
        QFETCH(QString, name);
        Database db;
        QVERIFY(openDatabase(db, sysPath(), password_));
        // Collects column values for a new acc row; write() inserts them and then id() holds the
        // new row's id.
        RecordRow row(db, QStringLiteral("acc"));
        QVERIFY(row.set(QStringLiteral("acc"), name));
        // The check below reads isdefault back as "1", so this text is stored as 1.
        QVERIFY(row.set(QStringLiteral("isdefault"), QStringLiteral("true")));
        QVERIFY(row.write());
        // The staged row already holds an id, so the new one is above 1.
        QVERIFY(row.id() > 1);

        RecordSet rs = db.query(QStringLiteral("select * from acc where acc=?"), {name});
        QCOMPARE(rs.count(), 1);
        QCOMPARE(rs.number(QStringLiteral("id")), row.id());
        QCOMPARE(rs.text(QStringLiteral("acc")), name);
        QCOMPARE(rs.text(QStringLiteral("isdefault")), QStringLiteral("1"));
        QCOMPARE(rs.text(QStringLiteral("pwd")), QString()); // null reads as empty
        // One staged row plus the one just written; the delete below removes it so each of the
        // four data rows again counts 2.
        QCOMPARE(db.query(QStringLiteral("select * from acc")).count(), 2);
        QVERIFY(db.exec(QStringLiteral("delete from acc where id=?"), {row.id()}));
    }

    // Long id lists are read as numbers; a failed statement gives none, and
    // says why, rather than a short list.
    // A column added after the table's columns were read is one of them: a
    // second "add the column if it is missing" must not add it again.
    void columnsReadAgainAfterAlter() {
        Database db;
        QVERIFY(openDatabase(db, sysPath(), password_));
        QVERIFY(db.exec(QStringLiteral("create table altered (a text)")));
        // tableColumns reads the schema at call time, so it must see b once the ALTER has run.
        QCOMPARE(db.tableColumns(QStringLiteral("altered")).size(), size_t(1));
        QVERIFY(db.exec(QStringLiteral("alter table altered add column b real")));
        const std::vector<Database::Column> columns = db.tableColumns(QStringLiteral("altered"));
        QCOMPARE(columns.size(), size_t(2));
        QCOMPARE(columns.back().name, QStringLiteral("b"));
        QVERIFY(db.exec(QStringLiteral("drop table altered")));
        // A dropped table reports no columns.
        QVERIFY(db.tableColumns(QStringLiteral("altered")).empty());
    }

    void readsNumbers() {
        Database db;
        QVERIFY(openDatabase(db, sysPath(), password_));
        // Seeded with 99 to show that queryNumbers replaces the list rather than appending to it.
        QList<qint64> numbers{99};
        // Yields 3, 2 and 1 times 1000000000; 3000000000 does not fit in a 32-bit int, so the
        // values must be read as 64-bit.
        QVERIFY(db.queryNumbers(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n "
                                               "where i < ?) select i * 1000000000 from n order by i desc"),
                                {3}, numbers));
        QCOMPARE(numbers, (QList<qint64>{3000000000, 2000000000, 1000000000}));

        // A failing statement must leave numbers empty, not holding the earlier three, and
        // lastError must name the table.
        QVERIFY(!db.queryNumbers(QStringLiteral("select id from no_such_table"), {}, numbers));
        QVERIFY(numbers.isEmpty());
        QVERIFY(db.lastError().contains(QStringLiteral("no_such_table")));
    }

    void textFiles() {
        const QString path = dir_.filePath(QStringLiteral("note.txt"));
        // A missing file reads as an empty string.
        QCOMPARE(readTextFile(dir_.filePath(QStringLiteral("missing.txt"))), QString());

        // The first text is longer and has CRLF, so the shorter second write must cut the file
        // down, not overwrite its start.
        QVERIFY(writeTextFile(QStringLiteral("第一行 a long first text\r\nline two"), path));
        QVERIFY(writeTextFile(QStringLiteral("产品"), path));
        QCOMPARE(readTextFile(path), QStringLiteral("产品"));
        // The raw bytes are read back to see exactly what the shorter write left in the file.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("\xb2\xfa\xc6\xb7")); // GBK, nothing of the former text
    }
};

// Runs without a GUI application; the moc include below is needed because this Q_OBJECT class is
// declared in the .cpp file.
QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
