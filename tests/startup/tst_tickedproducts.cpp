/*
 * Tests TickedProducts, a set of ticked product ids, against a simple model. sameAsAPlainList
 * replays each row's steps both on a TickedProducts and on a plain list, comparing count,
 * emptiness, membership and the text each id maps to after every step, then compares the final
 * ids() order with the row's expected list. idsAsText checks that text keys are kept only when
 * they are whole numbers.
 */
#include "startup/tickedproducts.h"

#include <QTest>

#include <algorithm>

using namespace velmora;

namespace {

// One step on the ticked products: "all" ticks exactly the given ids (select
// all), "tick" and "untick" one id each, "clear" drops every tick.
struct Step {
    // One of all, tick, untick or clear; any other text is played as clear by the test.
    QString action;
    // For tick and untick only the first id is used; clear takes none.
    QList<qint64> ids;
};

} // namespace

// Registers QList<Step> so it can be a QTest data column.
Q_DECLARE_METATYPE(QList<Step>)

class TestTickedProducts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each sequence is also played on a plain ordered list of ids; both must
    // agree on what is ticked after every step.
    void sameAsAPlainList_data() {
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<QList<qint64>>("ticked"); // ids(), in order, at the end
        const auto s = [](const char* action, QList<qint64> ids) { return Step{QString::fromLatin1(action), ids}; };
        QTest::newRow("ticked one by one") << QList<Step>{s("tick", {5}), s("tick", {2}), s("tick", {9}), s("tick", {2})}
                                           << QList<qint64>{5, 2, 9};
        // Select all orders its ids from largest to smallest and drops the repeated 1:
        // {3,1,4,1,5,9,2,6} gives {9,6,5,4,3,2,1}.
        QTest::newRow("select all, newest first")
            << QList<Step>{s("all", {3, 1, 4, 1, 5, 9, 2, 6})} << QList<qint64>{9, 6, 5, 4, 3, 2, 1};
        QTest::newRow("select all, then untick some")
            << QList<Step>{s("all", {1, 2, 3, 4, 5}), s("untick", {4}), s("untick", {1}), s("untick", {4})}
            << QList<qint64>{5, 3, 2};
        // Select all {1,2,3}, untick 2, tick 2 gives {3,2,1}; the plain list would put 2 last,
        // which is why it is compared only for membership and the order comes from this column.
        QTest::newRow("untick and tick again keeps the place")
            << QList<Step>{s("all", {1, 2, 3}), s("untick", {2}), s("tick", {2})} << QList<qint64>{3, 2, 1};
        // Ticking 15 after select all {10,20} puts it after 20 and 10; ticking 20 again changes
        // nothing.
        QTest::newRow("a new tick after select all comes last")
            << QList<Step>{s("all", {10, 20}), s("tick", {15}), s("tick", {20})} << QList<qint64>{20, 10, 15};
        QTest::newRow("select all replaces single ticks")
            << QList<Step>{s("tick", {7}), s("all", {1, 2}), s("untick", {7})} << QList<qint64>{2, 1};
        QTest::newRow("untick a single tick")
            << QList<Step>{s("all", {1}), s("tick", {8}), s("tick", {9}), s("untick", {8})} << QList<qint64>{1, 9};
        QTest::newRow("unticking what is not ticked")
            << QList<Step>{s("untick", {3}), s("all", {1}), s("untick", {3})} << QList<qint64>{1};
        QTest::newRow("cleared") << QList<Step>{s("all", {1, 2}), s("tick", {3}), s("clear", {})} << QList<qint64>{};
        QTest::newRow("select all of nothing") << QList<Step>{s("tick", {4}), s("all", {})} << QList<qint64>{};
    }
    void sameAsAPlainList() {
        QFETCH(QList<Step>, steps);
        QFETCH(QList<qint64>, ticked);
        TickedProducts products;
        QList<qint64> plain;
        // Every id named by any step so far, so ids that were unticked or cleared are checked to
        // be absent too.
        QSet<qint64> seen;
        for (const Step& step : steps) {
            if (step.action == QLatin1StringView("all")) {
                products.tickAll(step.ids);
                plain = step.ids;
                // Sorted descending and then deduplicated, since std::unique only removes adjacent
                // repeats.
                std::sort(plain.begin(), plain.end(), std::greater<>());
                plain.erase(std::unique(plain.begin(), plain.end()), plain.end());
            } else if (step.action == QLatin1StringView("tick")) {
                products.tick(step.ids.first());
                if (!plain.contains(step.ids.first())) plain.append(step.ids.first());
            } else if (step.action == QLatin1StringView("untick")) {
                products.untick(step.ids.first());
                plain.removeOne(step.ids.first());
            } else {
                products.clear();
                plain.clear();
            }
            seen.unite(QSet<qint64>(step.ids.begin(), step.ids.end()));
            QCOMPARE(products.count(), plain.size());
            QCOMPARE(products.isEmpty(), plain.isEmpty());
            for (qint64 id : std::as_const(seen)) {
                QCOMPARE(products.contains(id), plain.contains(id));
                // text() answers "1" for a ticked id and an empty string otherwise.
                QCOMPARE(products.text(QString::number(id)), plain.contains(id) ? QStringLiteral("1") : QString());
            }
        }
        // Select all's ids newest first, then single ticks in tick order.
        QCOMPARE(products.ids(), ticked);
    }

    // Ids as text, as the commands and the grid name them.
    void idsAsText_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("kept");
        QTest::newRow("an id") << QStringLiteral("42") << true;
        QTest::newRow("not a number") << QStringLiteral("x") << false;
        QTest::newRow("empty") << QString() << false;
        // Only a key made wholly of digits counts; "4a" is dropped rather than read as 4.
        QTest::newRow("number with text") << QStringLiteral("4a") << false;
    }
    void idsAsText() {
        QFETCH(QString, key);
        QFETCH(bool, kept);
        TickedProducts products;
        products.set(key, QStringLiteral("1"));
        QCOMPARE(products.count(), kept ? 1 : 0);
        QCOMPARE(products.contains(key), kept);
        QCOMPARE(products.keys(), kept ? std::vector<QString>{key} : std::vector<QString>{});
        // Removing a key that was never kept must also leave the set empty.
        products.remove(key);
        QVERIFY(products.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestTickedProducts)
#include "tst_tickedproducts.moc"
