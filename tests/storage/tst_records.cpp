/*
 * Tests how product records are stored, using a fresh copy of the staged program folder for every
 * test. init opens a new Session's connections on that copy. cleanup drops the session and deletes
 * the copied data folder, so each test starts from the staged rows again. The helpers read the
 * prod table through countProducts, productById and readRecord, and uploadedProduct writes a row
 * carrying a pid and audit state. The tests drive saveProduct through update and insert saves,
 * unusable ids, blank titles, over-long values and unknown keys, then check row counts and stored
 * columns; the last test round-trips a record through the export keys.
 */
#include "startup/session.h"
#include "startup/connections.h"
#include "storage/queries.h"
#include "storage/records.h"
#include "support/stagecopy.h"

#include <QTemporaryDir>
#include <QTest>

using namespace velmora;

class TestRecords : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Created in init and reset in cleanup, so no connection outlives the data folder that cleanup
    // deletes.
    std::unique_ptr<Session> session_;

    Database& prod() { return session_->prodConn; }
    // Counted with a default ProductFilter; tests compare the count before and after a save to
    // tell whether a row was added.
    qint64 productCount() { return countProducts(prod(), ProductFilter()); }
    Dict product(qint64 id) {
        RecordSet rs = productById(prod(), id);
        // Zero or several matching rows give an empty Dict, so every column of a missing id reads
        // as an empty text instead of failing.
        return rs.count() == 1 ? readRecord(rs) : Dict();
    }
    // A stored product known to the back office, to be overwritten by tests.
    qint64 uploadedProduct() {
        RecordRow row(prod(), QStringLiteral("prod"));
        writeRecord(row, Dict{{QStringLiteral("name1"), QStringLiteral("Old title")},
                              {QStringLiteral("k1"), QStringLiteral("old keyword")},
                              {QStringLiteral("shiptemp"), QStringLiteral("1012345678")},
                              {QStringLiteral("pid"), QStringLiteral("1005001234")},
                              {QStringLiteral("checkstatus"), QStringLiteral("4")},
                              {QStringLiteral("uploadstatus"), QStringLiteral("2")}});
        // 0 signals a failed write, which callers catch with QVERIFY(existing > 0); otherwise this
        // is the id of the row just written.
        return row.write() ? row.id() : 0;
    }

private Q_SLOTS:
    void init() {
        QVERIFY(dir_.isValid());
        // Copied again for every test because the tests add and overwrite rows.
        QVERIFY2(test::copyStagedData(dir_.path()), "the staged program folder is missing");
        session_ = std::make_unique<Session>(dir_.path());
        QVERIFY(openConnections(*session_));
    }
    void cleanup() {
        // The session is released before its data folder is removed, so its connections no longer
        // hold the database files being deleted.
        session_.reset();
        QDir(dir_.path() + QStringLiteral("/data")).removeRecursively();
    }

    void saveProductUpdateFlag_data() {
        QTest::addColumn<bool>("update");
        QTest::addColumn<QString>("shiptemp");
        QTest::addColumn<QString>("storedShiptemp");
        // With update the existing row keeps its id, pid and checkstatus, and a shiptemp of -1 is
        // stored as given.
        QTest::newRow("update keeps pid and audit state")
            << true << QStringLiteral("-1") << QStringLiteral("-1");
        // A -1 shiptemp on a newly added row is stored as empty, and that row gets no pid.
        QTest::newRow("no update adds a row") << false << QStringLiteral("-1") << QString();
        QTest::newRow("new row keeps a template")
            << false << QStringLiteral("1012345679") << QStringLiteral("1012345679");
    }
    void saveProductUpdateFlag() {
        QFETCH(bool, update);
        QFETCH(QString, shiptemp);
        QFETCH(QString, storedShiptemp);
        const qint64 existing = uploadedProduct();
        QVERIFY(existing > 0);
        const qint64 before = productCount();

        const Dict record{{QStringLiteral("name1"), QStringLiteral("  New title  ")},
                          {QStringLiteral("shiptemp"), shiptemp}};
        const qint64 saved = saveProduct(session_->prodConn, QString::number(existing), record, update);
        QVERIFY(saved > 0);
        // saveProduct returns the passed id only when update is true; without it the record goes
        // to a new id.
        QCOMPARE(saved == existing, update);
        QCOMPARE(productCount(), before + (update ? 0 : 1));

        const Dict row = product(saved);
        // The title is stored trimmed: "  New title  " becomes "New title".
        QCOMPARE(row.text(QStringLiteral("name1")), QStringLiteral("New title"));
        QCOMPARE(row.text(QStringLiteral("shiptemp")), storedShiptemp);
        // uploadstatus reads "1" after either kind of save, although the uploaded row held "2".
        QCOMPARE(row.text(QStringLiteral("uploadstatus")), QStringLiteral("1"));
        QCOMPARE(row.text(QStringLiteral("pid")), update ? QStringLiteral("1005001234") : QString());
        // A new row starts with checkstatus "0"; an update leaves the stored "4" alone.
        QCOMPARE(row.text(QStringLiteral("checkstatus")), update ? QStringLiteral("4") : QStringLiteral("0"));
        // Columns the record does not name keep their value on an update.
        QCOMPARE(row.text(QStringLiteral("k1")), update ? QStringLiteral("old keyword") : QString());
        // The row that was not updated is untouched.
        QCOMPARE(product(existing).text(QStringLiteral("name1")),
                 update ? QStringLiteral("New title") : QStringLiteral("Old title"));
    }

    // A missing row named by its id is added back under that id; without a
    // usable id the row gets a new one.
    void saveProductWithoutRow_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<qint64>("savedId"); // 0: any new id
        QTest::newRow("empty id") << QString() << qint64(0);
        QTest::newRow("not a number") << QStringLiteral("abc") << qint64(0);
        // The only case where the id is usable, so it is the only one whose saved id is pinned.
        QTest::newRow("missing row") << QStringLiteral("99999") << qint64(99999);
    }
    void saveProductWithoutRow() {
        QFETCH(QString, id);
        QFETCH(qint64, savedId);
        const qint64 before = productCount();
        const qint64 saved =
            saveProduct(session_->prodConn, id, Dict{{QStringLiteral("name1"), QStringLiteral("A")}}, true);
        QVERIFY(saved > 0);
        // The empty and non-numeric ids accept any positive new id.
        if (savedId > 0) QCOMPARE(saved, savedId);
        QCOMPARE(productCount(), before + 1);
        // The re-added row starts unaudited even though update was requested.
        QCOMPARE(product(saved).text(QStringLiteral("checkstatus")), QStringLiteral("0"));
    }

    void blankTitleIsNotSaved_data() {
        QTest::addColumn<QString>("title");
        QTest::newRow("empty") << QString();
        QTest::newRow("blanks") << QStringLiteral("    ");
    }
    void blankTitleIsNotSaved() {
        QFETCH(QString, title);
        const qint64 before = productCount();
        const Dict record{{QStringLiteral("name1"), title},
                          {QStringLiteral("k1"), QStringLiteral("keyword")}};
        // A blank title, empty or only spaces, makes both an update of row 1 and a new save return
        // 0.
        QCOMPARE(saveProduct(session_->prodConn, QStringLiteral("1"), record, true), 0);
        QCOMPARE(saveProduct(session_->prodConn, QString(), record, false), 0);
        QCOMPARE(productCount(), before);
        // Row 1 of the staged data still holds its own keyword, so the refused update wrote no
        // column at all, not even k1.
        QCOMPARE(product(1).text(QStringLiteral("k1")), QStringLiteral("floral dress"));
    }

    void nullColumnsReadAsEmpty() {
        RecordRow row(prod(), QStringLiteral("prod"));
        // Only name1 is set; every other column stays null in the stored row.
        QVERIFY(row.set(QStringLiteral("name1"), QStringLiteral("Only a title")));
        QVERIFY(row.write());
        const Dict record = product(row.id());
        const std::vector<Database::Column> columns = prod().tableColumns(QStringLiteral("prod"));
        // readRecord gives one key per table column, in table order, including the null ones.
        QCOMPARE(record.count(), qsizetype(columns.size()));
        for (size_t i = 0; i < columns.size(); ++i)
            QCOMPARE(record.keyAt(qsizetype(i)), columns[i].name);
        // A null column reads as an empty text value, not as a missing or null value.
        QVERIFY(record.value(QStringLiteral("k2")).isText());
        QCOMPARE(record.text(QStringLiteral("k2")), QString());
        // Even the numeric id column is read as text.
        QCOMPARE(record.text(QStringLiteral("id")), QString::number(row.id()));
    }

    void overLongValuesAreRejected_data() {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("saved");
        // The title limit of 128 counts characters, not bytes: 128 CJK characters are accepted as
        // well.
        QTest::newRow("title of 128") << QStringLiteral("name1") << QString(128, u'x') << true;
        QTest::newRow("title of 129") << QStringLiteral("name1") << QString(129, u'x') << false;
        QTest::newRow("128 chinese characters") << QStringLiteral("name1") << QString(128, u'衣') << true;
        // unit, customweight and pid have shorter limits; these values exceed them and the whole
        // save is refused.
        QTest::newRow("unit of 21") << QStringLiteral("unit") << QString(21, u'1') << false;
        QTest::newRow("customweight of 2") << QStringLiteral("customweight") << QStringLiteral("YN") << false;
        QTest::newRow("pid of 21") << QStringLiteral("pid") << QString(21, u'9') << false;
        // A memo column such as des takes 100000 characters.
        QTest::newRow("long memo") << QStringLiteral("des") << QString(100000, u'd') << true;
    }
    void overLongValuesAreRejected() {
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(bool, saved);
        const qint64 before = productCount();
        Dict record{{QStringLiteral("name1"), QStringLiteral("Title")}};
        record.set(column, value);
        const qint64 id = saveProduct(session_->prodConn, QString(), record, false);
        QCOMPARE(id > 0, saved);
        QCOMPARE(productCount(), before + (saved ? 1 : 0));
        if (saved) QCOMPARE(product(id).text(column), value); // stored whole, never cut
    }

    void keyWithoutColumnIsNotSaved() {
        const qint64 before = productCount();
        const Dict record{{QStringLiteral("name1"), QStringLiteral("Title")},
                          {QStringLiteral("colour"), QStringLiteral("red")},
                          {QStringLiteral("k1"), QStringLiteral("after the bad key")}};
        // The unknown key "colour" fails the whole save, even though the keys after it are valid.
        QCOMPARE(saveProduct(session_->prodConn, QStringLiteral("1"), record, true), 0);
        QCOMPARE(saveProduct(session_->prodConn, QString(), record, false), 0);
        QCOMPARE(productCount(), before);
        QCOMPARE(
            product(1).text(QStringLiteral("name1")),
            QStringLiteral("Women Summer Floral Print Chiffon Dress Short Sleeve Casual Beach Sundress"));

        RecordRow row(prod(), QStringLiteral("prod"));
        // writeRecord itself reports the unknown key, before any write is attempted.
        QVERIFY(!writeRecord(row, record));
    }

    void scrambledRoundTrip() {
        // The keys come from the session's settings, and the same keys both write and read the
        // row.
        const ExportKeys keys = session_->settings.exportKeys();
        const Dict record{
            {QStringLiteral("name1"), QStringLiteral("  Women's Dress 50% {\"a\":1} ")},
            {QStringLiteral("des"), QStringLiteral("<p><img src=\"A98EE9A9.jpg\" /> 连衣裙</p>")},
            {QStringLiteral("price"), QStringLiteral("{\"\":[{\"min\":1,\"max\":5,\"pri\":168.16}]}")},
            {QStringLiteral("k2"), QString()},
            {QStringLiteral("k3"), QStringLiteral("50~60 cm")}};
        RecordRow row(prod(), QStringLiteral("prod"));
        // Passing the keys makes writeRecord store scrambled texts in place of the plain ones.
        QVERIFY(writeRecord(row, record, &keys));
        QVERIFY(row.write());

        RecordSet rs = productById(prod(), row.id());
        QCOMPARE(rs.count(), 1);
        // Stored scrambled...
        QVERIFY(rs.text(QStringLiteral("name1")) != QStringLiteral("Women's Dress 50% {\"a\":1}"));
        // The scrambled des keeps its Chinese characters but no longer contains the markup text.
        QVERIFY(rs.text(QStringLiteral("des")).contains(QStringLiteral("连衣裙")));
        QVERIFY(!rs.text(QStringLiteral("des")).contains(QStringLiteral("img src")));
        // ...and read back as the trimmed texts; a tilde shares its scrambled
        // form with the blank and comes back as one.
        const Dict back = readRecord(rs, &keys);
        for (qsizetype i = 0; i < record.count(); ++i)
            QCOMPARE(back.text(record.keyAt(i)), record.valueAt(i).toText().trimmed().replace(u'~', u' '));
    }
};

// Runs without a GUI application, since the tests only use storage.
QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
