#include "productlist/gridfixture.h"
#include "productlist/titleindexwarmup.h"
#include "storage/files.h"

#include <QTest>

#include <sqlcipher/sqlite3.h>

using namespace velmora;
using namespace velmora::test;

namespace {

// Bytes of the connection's page cache in use.
int cacheUsed(Database& db) {
    int current = 0;
    int highest = 0;
    sqlite3_db_status(db.handle(), SQLITE_DBSTATUS_CACHE_USED, &current, &highest, 0);
    return current;
}

} // namespace

class TestTitleIndexWarmUp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // After start the title index is read, slice after slice, into the page
    // cache of a freshly opened file, and the reading ends on its own.
    void readsTheWholeIndexThenStops() {
        GridFixture fx;
        QVERIFY(fx.ready);
        QVERIFY(fx.session.prodConn.beginTransaction());
        fx.addProducts(QStringLiteral("Long enough title of a product to fill the index pages"), 6000);
        QVERIFY(fx.session.prodConn.commit());
        fx.session.prodConn.close();
        QVERIFY(openDatabase(fx.session.prodConn, fx.dir.filePath(QStringLiteral("data/test/product.jpg")),
                             fx.session.dbPassword()));
        const int before = cacheUsed(fx.session.prodConn);

        TitleIndexWarmUp warmUp(fx.session.prodConn);
        warmUp.start();
        QVERIFY(warmUp.isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!warmUp.isRunning(), 20000);

        // 6,000 titles of about 60 characters: well over 300 KB of index.
        QVERIFY2(cacheUsed(fx.session.prodConn) - before > 300 * 1024,
                 qPrintable(QString::number(cacheUsed(fx.session.prodConn) - before)));
    }

    // A closed file, or one without the index, ends the reading at once.
    void endsWithoutTheFileOrItsIndex() {
        GridFixture fx;
        QVERIFY(fx.ready);
        TitleIndexWarmUp warmUp(fx.session.prodConn);
        QVERIFY(fx.session.prodConn.exec(QStringLiteral("drop index prod_title")));
        warmUp.start();
        QTRY_VERIFY_WITH_TIMEOUT(!warmUp.isRunning(), 5000);

        fx.session.prodConn.close();
        warmUp.start();
        QTRY_VERIFY_WITH_TIMEOUT(!warmUp.isRunning(), 5000);
    }

    // Stopped (the window closing, the account switched) while the file is
    // still being read, it stays stopped: the reader's late end starts no
    // slices on a connection about to close.
    void staysStoppedWhenStoppedWhileReading() {
        GridFixture fx;
        QVERIFY(fx.ready);
        TitleIndexWarmUp warmUp(fx.session.prodConn);
        for (int round = 0; round < 20; ++round) {
            warmUp.start();
            warmUp.stop();
            QVERIFY(!warmUp.isRunning());
        }
        QTest::qWait(200);
        QVERIFY(!warmUp.isRunning());

        warmUp.start();
        warmUp.start(); // the first reader's end is not taken for the second's
        QTRY_VERIFY_WITH_TIMEOUT(!warmUp.isRunning(), 20000);
    }
};

QTEST_GUILESS_MAIN(TestTitleIndexWarmUp)
#include "tst_titleindexwarmup.moc"
