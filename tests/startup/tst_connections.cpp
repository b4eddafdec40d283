/*
 * Tests how a Session opens, switches, creates and compacts its database connections. Each test
 * gets a fresh copy of the staged program folder in init, and in that copy the "test" account
 * starts with five products. Several tests count those products again after an operation, to show
 * that the account's data survived it. Comparing file hashes shows whether an operation left a
 * file's bytes exactly as they were. Tests that never call openConnections rely on curAccount to
 * say which account's files the functions work on.
 */
#include "startup/session.h"
#include "startup/connections.h"
#include "storage/files.h"
#include "storage/queries.h"
#include "storage/records.h"
#include "support/stagecopy.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;

namespace {

// Hashes the whole file with SHA-1 so that two states of a file can be compared. A file that
// cannot be opened gives an empty array, so two unreadable files compare as equal.
QByteArray fileHash(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1);
}

} // namespace

class TestConnections : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    // Owned by the test and destroyed before dir_ in cleanup.
    std::unique_ptr<Session> session_;

    // Builds a path below the session's data folder; for example, "test/product.jpg" becomes the
    // session path of "data/test/product.jpg".
    QString dataFile(const QString& relative) const {
        return session_->path(QStringLiteral("data/") + relative);
    }

private Q_SLOTS:
    // Runs before every test, so rows added or files compacted in one test never reach the next
    // one.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        QVERIFY2(test::copyStagedData(dir_->path()), "the staged program folder is missing");
        session_ = std::make_unique<Session>(dir_->path());
    }
    void cleanup() {
        // The session is reset before the folder, so that its database files are closed before the
        // temporary directory is deleted.
        session_.reset();
        dir_.reset();
    }

    void opensAtStartUp() {
        QVERIFY(openConnections(*session_));
        QCOMPARE(session_->curAccount, QStringLiteral("test"));
        QVERIFY(session_->firstRun); // only the placeholder account
        QCOMPARE(session_->sysConn.path(), dataFile(QStringLiteral("sys.jpg")));
        QCOMPARE(session_->dataConn.path(), dataFile(QStringLiteral("data.jpg")));
        QCOMPARE(session_->prodConn.path(), dataFile(QStringLiteral("test/product.jpg")));
        QCOMPARE(session_->picConn.path(), dataFile(QStringLiteral("test/pic.jpg")));
        // The staged test account holds five products, and later tests check this count to show
        // that the data is intact.
        QCOMPARE(countProducts(session_->prodConn, ProductFilter()), 5);
    }

    void switchingReopensOnlyTheAccountFiles() {
        QVERIFY(openConnections(*session_));
        QVERIFY(createAccountFiles(*session_, QStringLiteral("shop2")));
        // The raw handles are kept so the test can show that switching accounts keeps the shared
        // sys and data connections rather than reopening them.
        sqlite3* sys = session_->sysConn.handle();
        sqlite3* data = session_->dataConn.handle();

        QVERIFY(switchAccount(*session_, QStringLiteral("shop2")));
        QCOMPARE(session_->curAccount, QStringLiteral("shop2"));
        QVERIFY(session_->sysConn.handle() == sys);
        QVERIFY(session_->dataConn.handle() == data);
        QCOMPARE(session_->prodConn.path(), dataFile(QStringLiteral("shop2/product.jpg")));
        QCOMPARE(session_->picConn.path(), dataFile(QStringLiteral("shop2/pic.jpg")));
        // A newly created account's product file starts with no products.
        QCOMPARE(countProducts(session_->prodConn, ProductFilter()), 0);

        QVERIFY(switchAccount(*session_, QStringLiteral("test")));
        QVERIFY(session_->sysConn.handle() == sys);
        QCOMPARE(countProducts(session_->prodConn, ProductFilter()), 5);
    }

    // None of these names gives a folder of its own below the data folder: the dots and the empty
    // name stay at or above it, and "../data" climbs out of it.
    void accountNamesOutsideTheFolders_data() {
        QTest::addColumn<QString>("account");
        QTest::newRow("dot") << QStringLiteral(".");
        QTest::newRow("two dots") << QStringLiteral("..");
        QTest::newRow("only dots") << QStringLiteral("....");
        QTest::newRow("empty") << QString();
        QTest::newRow("separator") << QStringLiteral("../data");
    }
    void accountNamesOutsideTheFolders() {
        QFETCH(QString, account);
        QVERIFY(openConnections(*session_));
        QVERIFY(!createAccountFiles(*session_, account));
        // Checks that no stray database file was written at the folder root or nested under an
        // existing file's name.
        QVERIFY(!QFile::exists(session_->path(QStringLiteral("pic.jpg"))));
        QVERIFY(!QFile::exists(session_->path(QStringLiteral("data/pic.jpg/pic.jpg"))));
        QVERIFY(!QFile::exists(session_->path(QStringLiteral("data/product.jpg/product.jpg"))));

        QVERIFY(!switchAccount(*session_, account));
        QCOMPARE(session_->curAccount, QStringLiteral("test")); // nothing changed
        // A rejected switch leaves the current account's product connection open.
        QVERIFY(session_->prodConn.isOpen());
    }

    // Runs without openConnections; the new account's picture file is checked to be a byte copy of
    // data/pic.jpg.
    void creatingKeepsExistingFiles() {
        QVERIFY(createAccountFiles(*session_, QStringLiteral("seller-1")));
        QVERIFY(QDir(session_->path(QStringLiteral("image/seller-1"))).exists());
        QCOMPARE(fileHash(dataFile(QStringLiteral("seller-1/pic.jpg"))),
                 fileHash(dataFile(QStringLiteral("pic.jpg"))));

        session_->curAccount = QStringLiteral("seller-1");
        QVERIFY(switchAccount(*session_, QStringLiteral("seller-1")));
        QVERIFY(saveProduct(session_->prodConn, QString(), Dict{{QStringLiteral("name1"), QStringLiteral("Kept")}},
                            false) > 0);
        // The connection is closed before hashing, so the repeated createAccountFiles must leave
        // the bytes on disk unchanged.
        session_->prodConn.close();
        const QByteArray before = fileHash(dataFile(QStringLiteral("seller-1/product.jpg")));

        QVERIFY(createAccountFiles(*session_, QStringLiteral("seller-1")));
        QCOMPARE(fileHash(dataFile(QStringLiteral("seller-1/product.jpg"))), before);
        QVERIFY(switchAccount(*session_, QStringLiteral("seller-1")));
        // The one product saved before the second createAccountFiles is still there.
        QCOMPARE(productIds(session_->prodConn, ProductFilter()).size(), 1);
        // The account's existing files in the test folder are not touched either.
        QVERIFY(createAccountFiles(*session_, QStringLiteral("test")));
        QVERIFY(switchAccount(*session_, QStringLiteral("test")));
        QCOMPARE(countProducts(session_->prodConn, ProductFilter()), 5);
    }

    // Three hundred rows, each with a 4000-character description, add about 1.2 million
    // characters. The transaction commits them together, and deleting them afterwards leaves the
    // pages free.
    void compactionReclaimsSpace() {
        QVERIFY(openConnections(*session_));
        Database& prod = session_->prodConn;
        prod.beginTransaction();
        for (int i = 0; i < 300; ++i)
            QVERIFY(saveProduct(session_->prodConn, QString(),
                                Dict{{QStringLiteral("name1"), QStringLiteral("Filler")},
                                     {QStringLiteral("des"), QString(4000, u'x')}},
                                false) > 0);
        prod.commit();
        ProductFilter filler;
        filler.title = QStringLiteral("Filler");
        QVERIFY(deleteProducts(prod, productIds(prod, filler)));

        // Compaction at close is decided on the open connections, which it closes.
        const QString path = dataFile(QStringLiteral("test/product.jpg"));
        const qint64 before = QFileInfo(path).size();
        // Four is one per connection that opensAtStartUp checks: sys, data, product and pic.
        // Calling this also closes every connection.
        QCOMPARE(compactDatabases(*session_), 4);
        QVERIFY(!session_->prodConn.isOpen());
        QVERIFY(!session_->sysConn.isOpen());
        // The file must shrink to less than a quarter of its size before compaction.
        QVERIFY(QFileInfo(path).size() < before / 4);
        // Reopening shows that compaction kept the five original products.
        QVERIFY(openConnections(*session_));
        QCOMPARE(countProducts(session_->prodConn, ProductFilter()), 5);
    }

    // A file with little free space is left as it is: rewriting a large
    // file for a small gain would make every close slow.
    void littleFreeSpaceIsNotCompacted() {
        QVERIFY(openConnections(*session_));
        // A single small update frees almost no space.
        QVERIFY(session_->prodConn.exec(QStringLiteral("update prod set name1 = 'Renamed' where id = ?"),
                                        {productIds(session_->prodConn, ProductFilter()).first()}));
        const QString path = dataFile(QStringLiteral("test/product.jpg"));
        // compactionNeed works on an open connection here and on a path with a password further
        // down.
        QCOMPARE(compactionNeed(session_->prodConn), CompactionNeed::NotWorthwhile);
        closeConnections(*session_);
        const QByteArray before = fileHash(path);

        // The count is still four even though this file is skipped, and its hash shows its bytes
        // were not rewritten.
        QCOMPARE(compactDatabases(*session_), 4);
        QCOMPARE(fileHash(path), before);
        QCOMPARE(compactionNeed(path, session_->dbPassword()), CompactionNeed::NotWorthwhile);
    }

    void leftoverTemporaryFileIsRemoved() {
        const QString path = dataFile(QStringLiteral("test/product.jpg"));
        // The temporary name is the database name with "1" added before the extension.
        const QString temp = dataFile(QStringLiteral("test/product1.jpg"));
        // An interrupted compaction left an empty copy behind.
        QVERIFY(QFile::copy(dataFile(QStringLiteral("product.jpg")), temp));

        // Compaction succeeds despite the leftover file and removes it.
        QVERIFY(compactDatabase(path, temp, session_->dbPassword()));
        QVERIFY(!QFile::exists(temp));
        QVERIFY(openConnections(*session_));
        QCOMPARE(countProducts(session_->prodConn, ProductFilter()), 5);
    }

    void failedCompactionLeavesTheFile() {
        const QString path = dataFile(QStringLiteral("test/product.jpg"));
        const QByteArray before = fileHash(path);
        // No connections are opened, so compactDatabases finds the account's files through
        // curAccount.
        session_->curAccount = QStringLiteral("test");

        // Another connection in the middle of a write holds the file.
        Database holder;
        QVERIFY(openDatabase(holder, path, session_->dbPassword()));
        // The exclusive transaction keeps the file locked, so compacting it has to fail.
        QVERIFY(holder.exec(QStringLiteral("begin exclusive")));
        QVERIFY(
            !compactDatabase(path, dataFile(QStringLiteral("test/product1.jpg")), session_->dbPassword()));
        QCOMPARE(compactDatabases(*session_), 3); // the other files are still compacted
        QVERIFY(holder.rollback());
        holder.close();
        QCOMPARE(fileHash(path), before);

        // A file that is not a database, or has another password, is left as it is.
        const QString foreign = dataFile(QStringLiteral("foreign.jpg"));
        // The VELMORA_TEST_DATA environment variable gives the folder holding the test inputs.
        QVERIFY(QFile::copy(qEnvironmentVariable("VELMORA_TEST_DATA") +
                                QStringLiteral("/storage/notadatabase.jpg"),
                            foreign));
        const QByteArray foreignBefore = fileHash(foreign);
        QVERIFY(!compactDatabase(foreign, dataFile(QStringLiteral("foreign1.jpg")), session_->dbPassword()));
        QCOMPARE(fileHash(foreign), foreignBefore);
        // The wrong password makes compaction fail without touching the file.
        QVERIFY(
            !compactDatabase(path, dataFile(QStringLiteral("test/product1.jpg")), QStringLiteral("other")));
        QCOMPARE(fileHash(path), before);
    }
};

QTEST_GUILESS_MAIN(TestConnections)
#include "tst_connections.moc"
