/*
 * Tests product searching, the indexes and the kept product count that prepareProductFile adds,
 * and reading ticked products in slices. initTestCase saves 450 products whose title word, group,
 * check status, upload status and category follow i modulo 3, 4, 3, 2 and 5. It writes them
 * through a plain Database after dropping the grid's indexes, copies that file to bare.jpg, and
 * only then opens the Session. prod() is therefore the opened account file, and bare_ is the same
 * products without the indexes. Most tests check results against expectedIds, which applies the
 * filter to known_ in memory. Tests that change a file first make their own copy of bare.jpg.
 */
#include "backoffice/category.h"
#include "startup/connections.h"
#include "startup/session.h"
#include "storage/files.h"
#include "storage/productindexes.h"
#include "storage/productsearch.h"
#include "storage/productslices.h"
#include "storage/queries.h"
#include "storage/records.h"
#include "support/scriptedinteraction.h"
#include "support/stagecopy.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <limits>

using namespace velmora;

namespace {

// The five indexes the fixture drops and opening must add again; prod_id is not among them and
// stays.
const QStringList indexNames = {QStringLiteral("prod_title"), QStringLiteral("prod_cate"),
                                QStringLiteral("prod_group1"), QStringLiteral("prod_checkstatus"),
                                QStringLiteral("prod_uploadstatus")};

// A product of the fixture as the test itself knows it.
struct Known {
    // Zero until saveProduct returns the id.
    qint64 id;
    QString title, group, checkStatus, uploadStatus, category;
};

// Lists the index names on prod from sqlite_master; openingAddsTheIndexes compares two such lists,
// so their order must not change between calls.
QStringList productIndexes(Database& db) {
    return db.query(QStringLiteral("select name from sqlite_master where type='index' and tbl_name='prod'"))
        .columnTexts(QStringLiteral("name"));
}

// Walks from the set's current row to its end and collects the id column; an empty set gives an
// empty list.
QList<qint64> pageIds(RecordSet rs) {
    QList<qint64> ids;
    for (; !rs.atEnd(); rs.next())
        ids.append(rs.number(QStringLiteral("id")));
    return ids;
}

} // namespace

class TestProductSearch : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    std::unique_ptr<Session> session_;
    Database bare_; // the same file, copied before any index was made
    // One entry per saved product, in save order; expectedIds sorts its result, so this order does
    // not matter there.
    QList<Known> known_;

    Database& prod() { return session_->prodConn; }

    // The fixture's products a filter lets through, newest first, worked out
    // by the test from what it saved (fragments without wildcards).
    QList<qint64> expectedIds(const ProductFilter& f) const {
        QList<qint64> ids;
        for (const Known& k : known_) {
            // A plain substring test, so it agrees with the SQL search only for fragments without
            // % or _.
            if (!f.title.isEmpty() && !k.title.contains(f.title, Qt::CaseInsensitive)) continue;
            if (!f.group.isEmpty() && k.group != f.group) continue;
            if (!f.checkStatus.isEmpty() && k.checkStatus != f.checkStatus) continue;
            if (!f.uploadStatus.isEmpty() && k.uploadStatus != f.uploadStatus) continue;
            if (!f.category.isEmpty() && k.category != f.category) continue;
            ids.append(k.id);
        }
        // Newest first is taken as descending id.
        std::sort(ids.begin(), ids.end(), std::greater<>());
        return ids;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        QVERIFY2(test::copyStagedData(dir_.path()), "the staged program folder is missing");
        // The account's product file, written here before the Session opens it.
        const QString file = dir_.filePath(QStringLiteral("data/test/product.jpg"));
        const QString bareFile = dir_.filePath(QStringLiteral("bare.jpg"));
        // Products written before the account's file is opened by the program.
        Database writer;
        // Opened with openDatabase alone, so the drops below still find the grid indexes to
        // remove.
        QVERIFY(openDatabase(writer, file, Settings().value(Settings::databasePassword)));
        // prod_id must exist and is kept; each drop below fails if that index is already missing.
        QVERIFY(productIndexes(writer).contains(QStringLiteral("prod_id")));
        // A file from before the grid's indexes.
        for (const QString& name : indexNames)
            QVERIFY(writer.exec(QStringLiteral("drop index ") + name));
        // Empties prod so that known_ describes every product in it.
        QVERIFY(deleteProducts(writer, productIds(writer, ProductFilter())));
        const QStringList words = {QStringLiteral("Silk"), QStringLiteral("Cotton"), QStringLiteral("Lace")};
        writer.beginTransaction();
        for (int i = 0; i < 450; ++i) {
            // i = 0 gives "Silk Dress No 0", g0, check 0, upload 1 and category 300004002; every
            // fifth product takes that category, 90 of the 450.
            Known k{0,
                    QStringLiteral("%1 Dress No %2").arg(words.at(i % 3)).arg(i),
                    QStringLiteral("g%1").arg(i % 4),
                    QString::number(i % 3),
                    QString::number(1 + i % 2),
                    i % 5 ? QStringLiteral("300001001") : QStringLiteral("300004002")};
            const Dict record{{QStringLiteral("name1"), k.title},
                              {QStringLiteral("group1"), k.group},
                              {QStringLiteral("cate"), k.category}};
            k.id = saveProduct(writer, QString(), record, false);
            QVERIFY(k.id > 0);
            // The statuses are set by a separate update because the saved record carries only
            // title, group and category.
            QVERIFY(writer.exec(QStringLiteral("update prod set checkstatus=?, uploadstatus=? where id=?"),
                                {k.checkStatus, k.uploadStatus, k.id}));
            known_.append(k);
        }
        // One transaction around all 450 inserts.
        QVERIFY(writer.commit());
        // Closed before the copy, so bare.jpg holds every committed write.
        writer.close();
        QVERIFY(QFile::copy(file, bareFile));

        // Opened after the copy, so whatever opening adds goes into product.jpg and not into
        // bare.jpg.
        session_ = std::make_unique<Session>(dir_.path());
        QVERIFY(openConnections(*session_));
        // bare_ is opened with openDatabase only and so keeps the file without the grid indexes.
        QVERIFY(openDatabase(bare_, bareFile, session_->dbPassword()));
    }

    void openingAddsTheIndexes() {
        const QStringList made = productIndexes(prod());
        for (const QString& name : indexNames)
            QVERIFY2(made.contains(name), qPrintable(name));
        // Opening again finds them there and changes nothing.
        QVERIFY(prepareProductFile(prod()));
        QCOMPARE(productIndexes(prod()), made);
        // bare.jpg was copied before the Session opened, so it still lacks the title index.
        QVERIFY(!productIndexes(bare_).contains(QStringLiteral("prod_title")));
    }

    // A file from before the indexes gets them once, on the progress shown
    // meanwhile; the program's own new files have them from the start.
    void indexesMadeOnceWithProgress() {
        // A separate copy, so the upgrade leaves bare_ untouched.
        const QString copy = dir_.filePath(QStringLiteral("upgraded.jpg"));
        QVERIFY(QFile::copy(dir_.filePath(QStringLiteral("bare.jpg")), copy));
        Database db;
        QVERIFY(openDatabase(db, copy, session_->dbPassword()));
        // Records each caption shown and whether the progress is still running.
        test::RecordingProgress progress;
        QVERIFY(prepareProductFile(db, session_->dbPassword(), progress));
        // One caption before the first index and one after each of the five, six in all, from 0/5
        // to 5/5.
        QCOMPARE(progress.captions, (QStringList{QStringLiteral("正在建立产品索引，请稍候… (0/5)"),
                                                 QStringLiteral("正在建立产品索引，请稍候… (1/5)"),
                                                 QStringLiteral("正在建立产品索引，请稍候… (2/5)"),
                                                 QStringLiteral("正在建立产品索引，请稍候… (3/5)"),
                                                 QStringLiteral("正在建立产品索引，请稍候… (4/5)"),
                                                 QStringLiteral("正在建立产品索引，请稍候… (5/5)")}));
        // The progress must be finished once prepare returns.
        QVERIFY(!progress.running);
        for (const QString& name : indexNames)
            QVERIFY2(productIndexes(db).contains(name), qPrintable(name));

        test::RecordingProgress again;
        QVERIFY(prepareProductFile(db, session_->dbPassword(), again));
        // With every index present, nothing is built and no caption is shown.
        QVERIFY(again.captions.isEmpty());

        Database shipped;
        // The program's own product file must have the indexes without any upgrade step.
        QVERIFY(openDatabase(shipped, dir_.filePath(QStringLiteral("data/product.jpg")), session_->dbPassword()));
        for (const QString& name : indexNames)
            QVERIFY2(productIndexes(shipped).contains(name), qPrintable(name));
    }

    // The count of every product is kept by the file itself: made for a file
    // from before it, right after saves, deletes and a rolled-back change,
    // and a file that cannot take it is counted all the same.
    void keptCountFollowsEveryChange() {
        const QString copy = dir_.filePath(QStringLiteral("counted.jpg"));
        QVERIFY(QFile::copy(dir_.filePath(QStringLiteral("bare.jpg")), copy));
        Database db;
        QVERIFY(openDatabase(db, copy, session_->dbPassword()));
        // Removes the count table and its triggers, so the copy looks like a file from before the
        // kept count.
        QVERIFY(db.execScript(QStringLiteral("drop trigger prod_count_add; drop trigger prod_count_drop; "
                                             "drop table prod_count;")));
        // Counts prod rows directly, to compare with what countProducts reports.
        const auto counted = [&db] {
            return db.query(QStringLiteral("select count(*) as n from prod")).number(QStringLiteral("n"));
        };
        // Without the count table, countProducts still gives all 450.
        QCOMPARE(countProducts(db, ProductFilter()), qint64(known_.size()));

        QVERIFY(prepareProductFile(db));
        // prepareProductFile makes prod_count and fills it with the current 450.
        QCOMPARE(db.query(QStringLiteral("select n from prod_count")).number(QStringLiteral("n")), qint64(known_.size()));
        const qint64 added = saveProduct(db, QString(), Dict{{QStringLiteral("name1"), QStringLiteral("New")}}, false);
        QVERIFY(added > 0);
        QCOMPARE(countProducts(db, ProductFilter()), counted());
        QCOMPARE(countProducts(db, ProductFilter()), qint64(known_.size() + 1));
        // One new and two fixture products are deleted: 451 - 3 = 448, the known size less 2.
        QVERIFY(deleteProducts(db, {added, known_.first().id, known_.last().id}));
        QCOMPARE(countProducts(db, ProductFilter()), qint64(known_.size() - 2));
        QVERIFY(db.beginTransaction());
        QVERIFY(saveProduct(db, QString(), Dict{{QStringLiteral("name1"), QStringLiteral("Undone")}}, false) > 0);
        // The kept count must roll back together with the insert, leaving 448.
        QVERIFY(db.exec(QStringLiteral("rollback")));
        QCOMPARE(countProducts(db, ProductFilter()), counted());
        QCOMPARE(countProducts(db, ProductFilter()), qint64(known_.size() - 2));

        // Read-only and from before the count: counted on the index.
        const QString readOnly = dir_.filePath(QStringLiteral("uncounted.jpg"));
        // Copies the already prepared file and then strips the count from it again.
        QVERIFY(QFile::copy(copy, readOnly));
        Database old;
        QVERIFY(openDatabase(old, readOnly, session_->dbPassword()));
        QVERIFY(old.execScript(QStringLiteral("drop trigger prod_count_add; drop trigger prod_count_drop; "
                                              "drop table prod_count;")));
        // query_only makes writes fail, so prepare cannot make the count and returns false.
        QVERIFY(old.exec(QStringLiteral("pragma query_only = 1")));
        QVERIFY(!prepareProductFile(old));
        // The count is still right, 448, without the count table.
        QCOMPARE(countProducts(old, ProductFilter()), qint64(known_.size() - 2));
    }

    // The categories in use, sought category by category: the same as every
    // distinct category of the products, empty and missing ones included.
    void categoriesInUse() {
        const QString copy = dir_.filePath(QStringLiteral("categories.jpg"));
        QVERIFY(QFile::copy(dir_.filePath(QStringLiteral("bare.jpg")), copy));
        Database db;
        QVERIFY(openDatabase(db, copy, session_->dbPassword()));
        QVERIFY(prepareProductFile(db));
        Dict cates, names, values;
        // Fills cates keyed by the category value of the products in use; names and values are
        // filled as well.
        buildCateCaches(db, session_->dataConn, cates, names, values);
        // i % 5 gives exactly these two categories, and the keys come back in sorted order.
        QCOMPARE(cates.keys(), (std::vector<QString>{QStringLiteral("300001001"), QStringLiteral("300004002")}));

        // Null, empty and an unknown category on three products; the other 447 keep the two real
        // ones.
        QVERIFY(db.exec(QStringLiteral("update prod set cate = null where id = ?"), {known_.at(0).id}));
        QVERIFY(db.exec(QStringLiteral("update prod set cate = '' where id = ?"), {known_.at(1).id}));
        QVERIFY(db.exec(QStringLiteral("update prod set cate = '9' where id = ?"), {known_.at(2).id}));
        // Cleared so the second build starts empty; names and values are not cleared.
        cates = Dict();
        buildCateCaches(db, session_->dataConn, cates, names, values);
        // Null and empty both appear as the single empty key, which sorts first.
        QCOMPARE(cates.keys(), (std::vector<QString>{QString(), QStringLiteral("300001001"),
                                                     QStringLiteral("300004002"), QStringLiteral("9")}));
    }

    // A file that cannot take the indexes (read-only) is still searched.
    void fileWithoutIndexesStillSearches() {
        const QString copy = dir_.filePath(QStringLiteral("readonly.jpg"));
        QVERIFY(QFile::copy(dir_.filePath(QStringLiteral("bare.jpg")), copy));
        Database db;
        QVERIFY(openDatabase(db, copy, session_->dbPassword()));
        QVERIFY(db.exec(QStringLiteral("pragma query_only = 1")));
        // prepare fails on a query-only file, and the title index stays absent.
        QVERIFY(!prepareProductFile(db));
        QVERIFY(!productIndexes(db).contains(QStringLiteral("prod_title")));
        ProductFilter silk;
        silk.title = QStringLiteral("silk");
        // Page 2 at 30 per page; Silk is every third product, 150 in all, so this page holds
        // matches 31 to 60.
        const ProductPage page = readProductPage(db, silk, 2, 30);
        // products is the whole match count, not the size of the page.
        QCOMPARE(page.products, qint64(expectedIds(silk).size()));
        QCOMPARE(pageIds(page.rows), expectedIds(silk).mid(30, 30));
    }

    void sameProductsWithAndWithoutIndexes_data() {
        QTest::addColumn<QString>("fragment");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("checkStatus");
        QTest::addColumn<QString>("uploadStatus");
        QTest::addColumn<QString>("category");
        // "_" leaves a drop-down unrestricted.
        const QString any = QStringLiteral("_");
        QTest::newRow("everything") << QString() << any << any << any << any;
        // Matches "silk dr" in any letter case, so every Silk Dress.
        QTest::newRow("title, any letter case") << QStringLiteral("SILK dr") << any << any << any << any;
        QTest::newRow("title matching none") << QStringLiteral("wool") << any << any << any << any;
        QTest::newRow("title and a group") << QStringLiteral("lace") << QStringLiteral("g1") << any << any << any;
        QTest::newRow("one group") << QString() << QStringLiteral("g2") << any << any << any;
        QTest::newRow("one check status") << QString() << any << QStringLiteral("2") << any << any;
        QTest::newRow("one upload status") << QString() << any << any << QStringLiteral("1") << any;
        QTest::newRow("one category") << QString() << any << any << any << QStringLiteral("300004002");
        QTest::newRow("two drop-downs") << QString() << QStringLiteral("g3") << QStringLiteral("0") << any << any;
        // "no 1" matches titles ending in No 1, No 10 to No 19 and No 100 to No 199; the other
        // fields narrow these further.
        QTest::newRow("every field") << QStringLiteral("no 1") << QStringLiteral("g0") << QStringLiteral("0")
                                     << QStringLiteral("1") << QStringLiteral("300001001");
    }
    void sameProductsWithAndWithoutIndexes() {
        QFETCH(QString, fragment);
        QFETCH(QString, group);
        QFETCH(QString, checkStatus);
        QFETCH(QString, uploadStatus);
        QFETCH(QString, category);
        const ProductFilter filter = ProductFilter::fromSearch(fragment, group, checkStatus, uploadStatus, category);
        const QList<qint64> expected = expectedIds(filter);
        // The indexed and the bare file must give the same ids, so the indexes do not change
        // results.
        QCOMPARE(productIds(prod(), filter), expected);
        QCOMPARE(productIds(bare_, filter), expected);
        QCOMPARE(countProducts(prod(), filter), qint64(expected.size()));
        QCOMPARE(countProducts(bare_, filter), qint64(expected.size()));
        // Two pages cover the first 60 ids; mid gives a short or empty slice when fewer match.
        for (qint64 page = 1; page <= 2; ++page) {
            const QList<qint64> slice = expected.mid((page - 1) * 30, 30);
            QCOMPARE(pageIds(productPage(prod(), filter, page)), slice);
            QCOMPARE(pageIds(productPage(bare_, filter, page)), slice);
            // readProductPage gives the whole count together with the page.
            const ProductPage read = readProductPage(prod(), filter, page, 30);
            QCOMPARE(read.products, qint64(expected.size()));
            QCOMPARE(pageIds(read.rows), slice);
        }
    }

    // A search's ids are read once for its count and its page.
    void pagesOfASearch_data() {
        QTest::addColumn<QString>("fragment");
        QTest::addColumn<qint64>("page");
        for (const QString& fragment : {QString(), QStringLiteral("cotton")}) {
            const QString name = fragment.isEmpty() ? QStringLiteral("all") : fragment;
            // Page 0 reads as page 1; all 450 give 15 pages, so 16 is past the end, and the
            // largest qint64 must also give an empty page; cotton's 150 give 5 pages.
            for (qint64 page : {qint64(0), qint64(1), qint64(5), qint64(15), qint64(16),
                                std::numeric_limits<qint64>::max()})
                QTest::addRow("%s, page %lld", qPrintable(name), page) << fragment << page;
        }
    }
    void pagesOfASearch() {
        QFETCH(QString, fragment);
        QFETCH(qint64, page);
        ProductFilter filter;
        filter.title = fragment;
        const QList<qint64> expected = expectedIds(filter);
        const ProductPage read = readProductPage(prod(), filter, page, 30);
        QCOMPARE(read.products, qint64(expected.size()));
        // Rounds up: 450 gives 15 pages and 150 gives 5.
        const qint64 pages = (qint64(expected.size()) + 29) / 30;
        const QList<qint64> slice =
            page > pages ? QList<qint64>() : expected.mid((qMax<qint64>(page, 1) - 1) * 30, 30);
        QCOMPARE(pageIds(read.rows), slice);
    }

    void slicesOfTickedProducts_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("stopAfter"); // slices read before the visitor stops; 0: never stops
        QTest::newRow("none") << 0 << 0;
        QTest::newRow("less than a slice") << 7 << 0;
        // One slice's worth of ticked ids, plus the duplicate and the unknown id.
        QTest::newRow("exactly a slice") << int(productsPerSlice) << 0;
        QTest::newRow("several slices") << 450 << 0;
        QTest::newRow("stopped after the first") << 450 << 1;
    }
    void slicesOfTickedProducts() {
        QFETCH(int, count);
        QFETCH(int, stopAfter);
        // Ticked in any order, one of them twice, and an id no product has.
        QList<qint64> ticked;
        // Steps of 7 modulo 450; 7 and 450 share no factor, so 450 steps reach 450 different
        // products in a mixed order.
        for (int i = 0; i < count; ++i)
            ticked.append(known_.at((i * 7) % known_.size()).id);
        // Ticked a second time, yet it must be read only once.
        if (count > 0) ticked.append(ticked.first());
        // An id with no product, which must not show up in any slice.
        ticked.append(999999);

        QList<qint64> seen;
        int slices = 0;
        qsizetype largest = 0;
        // Returning false stops reading; with stopAfter 0, slices never equals it, so every slice
        // is read.
        readProductSlices(prod(), ticked, [&](RecordSet& slice) {
            ++slices;
            largest = qMax(largest, slice.count());
            for (; !slice.atEnd(); slice.next())
                seen.append(slice.number(QStringLiteral("id")));
            return slices != stopAfter;
        });
        QList<qint64> expected = ticked;
        std::sort(expected.begin(), expected.end(), std::greater<>());
        // Sorted descending without repeats: the order in which the slices must give the ids.
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        expected.removeAll(999999);
        if (stopAfter > 0) expected = expected.mid(0, productsPerSlice - 1); // the unknown id was in the first
        QCOMPARE(seen, expected);
        QVERIFY(largest <= productsPerSlice);
        // Slices cover count + 1 ids (duplicate left out, unknown id kept), rounded up, so with
        // none ticked the unknown id alone still makes one slice.
        QCOMPARE(slices, stopAfter > 0 ? stopAfter : int((count + 1 + productsPerSlice - 1) / productsPerSlice));
    }
};

QTEST_GUILESS_MAIN(TestProductSearch)
#include "tst_productsearch.moc"
