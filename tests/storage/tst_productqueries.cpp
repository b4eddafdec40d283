/*
 * Tests the product query helpers through a Session's product connection on a copy of the staged
 * program folder. initTestCase empties the prod table and saves six titled products in groups g1
 * and g2, all of one category, and keeps their ids in titled_. The data-driven tests give expected
 * results as positions in titles(), newest first, and compare them with the ids and counts a
 * filter returns. Filters are built with ProductFilter::fromSearch, where "_" leaves a drop-down
 * unrestricted. pages() adds and deletes its own 69 products, so the six titled products are what
 * the last test sees.
 */
#include "startup/session.h"
#include "startup/connections.h"
#include "storage/queries.h"
#include "storage/records.h"
#include "support/stagecopy.h"

#include <QTemporaryDir>
#include <QTest>

using namespace velmora;

class TestProductQueries : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Owns the connections that openConnections opens in initTestCase; prod() is its product
    // database.
    std::unique_ptr<Session> session_;
    QList<qint64> titled_; // ids of the titles below, in insertion order

    Database& prod() { return session_->prodConn; }

    // Chosen to probe LIKE matching: a % and an _ inside titles, mixed letter case and an
    // apostrophe.
    static QStringList titles() {
        return {QStringLiteral("50% off summer dress"),
                QStringLiteral("500 pieces of beads"),
                QStringLiteral("red_dress"),
                QStringLiteral("redXdress"),
                QStringLiteral("It's a DRESS"),
                QStringLiteral("plain shirt")};
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        QVERIFY2(test::copyStagedData(dir_.path()), "the staged program folder is missing");
        session_ = std::make_unique<Session>(dir_.path());
        QVERIFY(openConnections(*session_));
        // Empties prod first, so counts and id lists see only the products saved here.
        QVERIFY(deleteProducts(prod(), productIds(prod(), ProductFilter())));
        const QStringList names = titles();
        for (qsizetype i = 0; i < names.size(); ++i) {
            // Odd positions go to g2 and even ones to g1, three each: 1, 3 and 5 are in g2.
            const Dict record{{QStringLiteral("name1"), names.at(i)},
                              {QStringLiteral("group1"), i % 2 ? QStringLiteral("g2") : QStringLiteral("g1")},
                              {QStringLiteral("cate"), QStringLiteral("300001001")}};
            // saveProduct returns the new id; the expected lists below assume that a later save
            // gets a larger id.
            titled_.append(saveProduct(session_->prodConn, QString(), record, false));
            QVERIFY(titled_.last() > 0);
        }
    }

    void titleFragment_data() {
        QTest::addColumn<QString>("fragment");
        QTest::addColumn<QList<int>>("matches"); // positions in titles(), newest first
        // Listed from 5 down to 0 because results come newest first.
        QTest::newRow("empty lists all") << QString() << QList<int>{5, 4, 3, 2, 1, 0};
        QTest::newRow("letter case ignored") << QStringLiteral("dress") << QList<int>{4, 3, 2, 0};
        // The % in the fragment acts as a wildcard, so this matches position 0; position 1 has 50
        // but no "off" after it.
        QTest::newRow("percent is a wildcard") << QStringLiteral("50%off") << QList<int>{0};
        QTest::newRow("percent alone") << QStringLiteral("%") << QList<int>{5, 4, 3, 2, 1, 0};
        // _ matches any single character, so redXdress (3) matches as well as red_dress (2).
        QTest::newRow("underscore is one character") << QStringLiteral("red_dress") << QList<int>{3, 2};
        QTest::newRow("apostrophe is plain text") << QStringLiteral("it's") << QList<int>{4};
        // Bound as a value, this quote text matches no title and does not widen the search.
        QTest::newRow("statement text is plain text") << QStringLiteral("' or '1'='1") << QList<int>{};
        // The fragment is trimmed before matching; with the spaces kept, nothing would contain it.
        QTest::newRow("fragment trimmed") << QStringLiteral("  shirt  ") << QList<int>{5};
    }
    void titleFragment() {
        QFETCH(QString, fragment);
        QFETCH(QList<int>, matches);
        const ProductFilter filter = ProductFilter::fromSearch(
            fragment, QStringLiteral("_"), QStringLiteral("_"), QStringLiteral("_"), QStringLiteral("_"));
        QList<qint64> expected;
        for (int i : matches)
            expected.append(titled_.at(i));
        QCOMPARE(productIds(prod(), filter), expected);
        // The count and the id list must agree for every filter.
        QCOMPARE(countProducts(prod(), filter), qint64(expected.size()));
    }

    void dropDowns_data() {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("category");
        QTest::addColumn<int>("count");
        // This group value selects all six products, like "_".
        QTest::newRow("all groups") << QStringLiteral("所有产品组") << QStringLiteral("_") << 6;
        QTest::newRow("one group") << QStringLiteral("g2") << QStringLiteral("_") << 3;
        // g1 holds positions 0, 2 and 4, all in category 300001001.
        QTest::newRow("group and category") << QStringLiteral("g1") << QStringLiteral("300001001") << 3;
        // No fixture product uses this category.
        QTest::newRow("other category") << QStringLiteral("_") << QStringLiteral("300004002") << 0;
    }
    void dropDowns() {
        QFETCH(QString, group);
        QFETCH(QString, category);
        QFETCH(int, count);
        // The upload status "1" is set in every row, yet all six products count, so newly saved
        // products carry that status.
        const ProductFilter filter =
            ProductFilter::fromSearch(QString(), group, QStringLiteral("_"), QStringLiteral("1"), category);
        QCOMPARE(countProducts(prod(), filter), qint64(count));
        QVariantList params;
        // With drop-downs set, whereClause fills params and returns a clause that starts with "
        // where ".
        QVERIFY(filter.whereClause(params).startsWith(QLatin1StringView(" where ")));
    }

    void pages() {
        // 6 products from initTestCase plus 69: three pages of 30, 30 and 15.
        prod().beginTransaction();
        for (int i = 0; i < 69; ++i)
            QVERIFY(saveProduct(session_->prodConn, QString(),
                                Dict{{QStringLiteral("name1"), QStringLiteral("Item %1").arg(i)}},
                                false) > 0);
        prod().commit();
        const QList<qint64> all = productIds(prod(), ProductFilter());
        QCOMPARE(all.size(), 75);
        QCOMPARE(countProducts(prod(), ProductFilter()), 75);
        // Page 4 is past the end and must be empty: qBound(0, 75 - 90, 30) = 0; page 3 holds 75 -
        // 60 = 15.
        for (int page = 1; page <= 4; ++page) {
            RecordSet rs = productPage(prod(), ProductFilter(), page);
            QVERIFY(rs.isValid());
            QCOMPARE(rs.count(), qBound(0, 75 - (page - 1) * 30, 30));
            // Pages follow productIds' newest-first order, so row i of page p is all[(p - 1) * 30
            // + i].
            for (qsizetype i = 0; i < rs.count(); ++i, rs.next())
                QCOMPARE(rs.number(QStringLiteral("id")), all.at((page - 1) * 30 + i));
        }
        ProductFilter items;
        items.title = QStringLiteral("item");
        RecordSet second = productPage(prod(), items, 2);
        QCOMPARE(second.count(), 30);
        // Items come newest first: page 1 holds Item 68 down to Item 39, so page 2 starts with
        // Item 38.
        QCOMPARE(second.text(QStringLiteral("name1")), QStringLiteral("Item 38"));

        // Only the 69 items contain "item" in their titles, so the six fixture products remain.
        QVERIFY(deleteProducts(prod(), productIds(prod(), items)));
        QCOMPARE(countProducts(prod(), ProductFilter()), 6);
    }

    void byIds() {
        const QList<qint64> ids{titled_.at(0), titled_.at(3)};
        RecordSet rs = productsByIds(prod(), ids);
        // Rows come back newest first, not in the order of the ids given.
        QCOMPARE(rs.columnTexts(QStringLiteral("id")),
                 (QStringList{QString::number(titled_.at(3)), QString::number(titled_.at(0))}));

        RecordSet chosen = productColumns(prod(), {QStringLiteral("name1"), QStringLiteral("group1")}, ids);
        // id is put first and uploadstatus added after the requested columns.
        QCOMPARE(chosen.columns(), (QStringList{QStringLiteral("id"), QStringLiteral("name1"),
                                                QStringLiteral("group1"), QStringLiteral("uploadstatus")}));
        QCOMPARE(chosen.count(), 2);
        // A column name carrying statement text is refused, giving an invalid set instead of
        // running it.
        QVERIFY(!productColumns(prod(), {QStringLiteral("name1 from prod; --")}, ids).isValid());
        // The six remaining products share one category.
        QCOMPARE(productCategories(prod()), QStringList{QStringLiteral("300001001")});
    }
};

QTEST_GUILESS_MAIN(TestProductQueries)
#include "tst_productqueries.moc"
