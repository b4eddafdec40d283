// Undo of the last batch change: the old values kept with the change, put
// back exactly, products changed since left alone, and the undo still there
// after the product file is opened again.
#include "batch/batchedit.h"
#include "batch/batchundo.h"
#include "productlist/gridfixture.h"
#include "startup/command.h"
#include "storage/queries.h"

#include <QTest>

using namespace velmora;
using namespace velmora::test;
using namespace Qt::StringLiterals;

namespace {

// A price table of its own for every product: options, tiers and prices vary.
QString priceTable(int i) {
    // Builds a distinct but repeatable price table for product i. It has 1 + i%3 options, each
    // with 1 + (i+o)%4 tiers. For i = 4 that gives two options: opt0 with one tier at 29.04, and
    // opt1 with tiers at 29.05 and 30.05.
    QString table = u"{"_s;
    const int options = 1 + i % 3;
    for (int o = 0; o < options; ++o) {
        if (o > 0) table += u',';
        // For odd i, the first option's name is empty, giving a key of "".
        table += u"\""_s + (o == 0 && i % 2 ? QString() : QString(u"opt"_s + QString::number(o))) + u"\":["_s;
        const int tiers = 1 + (i + o) % 4;
        for (int t = 0; t < tiers; ++t) {
            if (t > 0) table += u',';
            table += u"{\"min\":%1,\"max\":%2,\"pri\":%3.%4,\"days\":%5}"_s.arg(1 + t * 10)
                         .arg(9 + t * 10)
                         .arg(1 + (i * 7 + t) % 300)
                         .arg((i + o) % 100, 2, 10, QLatin1Char('0'))
                         .arg(3 + t);
        }
        table += u']';
    }
    return table + u'}';
}

} // namespace

class TestBatchUndo : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<GridFixture> fx;
    NoGrid grid;
    RecordingProgress progress;

    // Queues No for the "upload now?" prompt and passes an empty upload callback.
    BatchResult apply(Session& session, const BatchEdit& edit, const QList<qint64>& ids) {
        CommandContext cx{session, fx->ui, progress, grid};
        fx->ui.answers.enqueue(Interaction::Answer::No); // upload now?
        return applyBatch(cx, edit, ids, {});
    }
    BatchUndoResult undo(Session& session) {
        CommandContext cx{session, fx->ui, progress, grid};
        return undoLastBatch(cx);
    }
    static BatchEdit multiplyPrices(float by) {
        BatchEdit edit;
        edit.fieldId = u"pri"_s;
        edit.number = NumberEdit{u"*"_s, by, 0.f};
        return edit;
    }
    // price is kept as a QVariant so a null price stays distinct from any text.
    struct Row {
        QVariant price;
        QString status;
        bool operator==(const Row&) const = default;
    };
    QHash<qint64, Row> rows(Session& session) {
        QHash<qint64, Row> all;
        RecordSet rs = session.prodConn.query(u"select id, price, uploadstatus from prod"_s);
        for (; !rs.atEnd(); rs.next())
            all.insert(rs.number(u"id"_s), Row{rs.value(u"price"_s), rs.text(u"uploadstatus"_s)});
        return all;
    }

private Q_SLOTS:
    void init() {
        fx = std::make_unique<GridFixture>();
        QVERIFY(fx->ready);
    }
    void cleanup() { fx.reset(); }

    void multiplyOfTenThousandUndoneExactly() {
        Database& db = fx->session.prodConn;
        QVERIFY(db.beginTransaction());
        QList<qint64> ids;
        // Ten thousand products in one transaction, each with its own table from priceTable.
        for (int i = 0; i < 10000; ++i) {
            Dict record{{u"name1"_s, QString(u"product "_s + QString::number(i))}, {u"price"_s, priceTable(i)}};
            ids.append(saveProduct(db, QString(), record, false));
        }
        // Statuses the change overwrites, and one product without a price.
        QVERIFY(db.exec(u"update prod set uploadstatus=cast(1 + id % 3 as text)"_s));
        // Product 17 has no price, which is why 9999 of the 10000 are changed.
        QVERIFY(db.exec(u"update prod set price=null where id=?"_s, {ids.at(17)}));
        QVERIFY(db.commit());
        const QHash<qint64, Row> before = rows(fx->session);

        // The product without a price is not changed, so not counted.
        const BatchResult changed = apply(fx->session, multiplyPrices(1.5f), ids);
        QCOMPARE(changed.changed, 9999);
        QVERIFY(rows(fx->session).value(ids.at(5)).price != before.value(ids.at(5)).price);
        // Edited after the change: stays as edited. Uploaded after the
        // change: restored, but still marked changed.
        const qint64 edited = ids.at(100);
        // Changed again after the batch: undo must leave this row alone and count it in
        // editedSince.
        QVERIFY(db.exec(u"update prod set price=? where id=?"_s, {u"{\"\":[{\"min\":1,\"max\":2,\"pri\":9}]}"_s, edited}));
        const qint64 uploaded = ids.at(200);
        // Marked uploaded after the batch: undo restores its price but sets the status to "1".
        QVERIFY(db.exec(u"update prod set uploadstatus='2' where id=?"_s, {uploaded}));

        fx->ui.shown.clear();
        const BatchUndoResult result = undo(fx->session);
        QVERIFY(result.applied);
        // 9999 changed minus the one edited since gives 9998. The uploaded product counts as
        // restored.
        QCOMPARE(result.restored, 9998);
        QCOMPARE(result.editedSince, 1);
        // The uploaded one now differs from the back office, and is named.
        QCOMPARE(fx->ui.shown, QStringList({u"确定要撤销上次批量修改（单价，9999个产品）吗？"_s,
                                            u"已撤销上次批量修改，恢复了9998个产品。1个产品在批量修改后又被修改过，未恢复。"
                                            "1个产品在批量修改后已上传，后台仍是修改后的内容，已标为未上传，请重新上传（ID："_s +
                                                QString::number(uploaded) + u"）。"_s}));
        const QHash<qint64, Row> after = rows(fx->session);
        for (qint64 id : std::as_const(ids)) {
            if (id == edited) {
                QCOMPARE(after.value(id).price.toString(), u"{\"\":[{\"min\":1,\"max\":2,\"pri\":9}]}"_s);
            } else if (id == uploaded) {
                // The bytes are compared, so each table must come back in its exact stored text,
                // not reformatted.
                QCOMPARE(after.value(id).price.toString().toUtf8(), before.value(id).price.toString().toUtf8());
                QCOMPARE(after.value(id).status, u"1"_s);
            } else {
                QCOMPARE(after.value(id).price.toString().toUtf8(), before.value(id).price.toString().toUtf8());
                // A null price must stay null, not turn into empty text.
                QCOMPARE(after.value(id).price.isNull(), before.value(id).price.isNull());
                QCOMPARE(after.value(id).status, before.value(id).status);
            }
        }
        QVERIFY(after.value(ids.at(17)).price.isNull());
    }

    // The connection is closed and a new Session opens the same folder. The undo must still be
    // available there.
    void undoAfterReopening() {
        const QList<qint64> ids = fx->addProducts(u"kept"_s, 3, Dict{{u"price"_s, priceTable(4)}});
        BatchEdit edit;
        edit.fieldId = u"name1"_s;
        edit.text.endtext = u" Sale"_s;
        QCOMPARE(apply(fx->session, edit, ids).changed, 3);
        fx->session.prodConn.close();

        Session reopened(fx->dir.path());
        QVERIFY(openConnections(reopened));
        QCOMPARE(reopened.prodConn.query(u"select name1 from prod where id=?"_s, {ids.at(1)}).text(u"name1"_s),
                 u"kept 2 Sale"_s);
        fx->ui.shown.clear();
        const BatchUndoResult result = undo(reopened);
        QCOMPARE(result.restored, 3);
        QCOMPARE(fx->ui.shown.constLast(), u"已撤销上次批量修改，恢复了3个产品。"_s);
        QCOMPARE(reopened.prodConn.query(u"select name1 from prod where id=?"_s, {ids.at(1)}).text(u"name1"_s),
                 u"kept 2"_s);
    }

    // The second batch, ×3 on the first product only, replaces the undo of the first batch.
    // Undoing it therefore brings the first product back to its doubled price.
    void onlyTheLastChangeAndOnlyOnce() {
        const QList<qint64> ids = fx->addProducts(u"twice"_s, 2, Dict{{u"price"_s, priceTable(1)}});
        QVERIFY(apply(fx->session, multiplyPrices(2.f), ids).applied);
        const QVariant afterFirst = rows(fx->session).value(ids.first()).price;
        QVERIFY(apply(fx->session, multiplyPrices(3.f), {ids.first()}).applied);

        // Cancelled: nothing changes and the undo stays.
        fx->ui.answers.enqueue(Interaction::Answer::Cancel);
        QVERIFY(!undo(fx->session).applied);
        QVERIFY(undo(fx->session).applied);
        QCOMPARE(rows(fx->session).value(ids.first()).price, afterFirst);

        fx->ui.shown.clear();
        // After one successful undo nothing is left to undo, and the data stays as it was.
        QVERIFY(!undo(fx->session).applied);
        QCOMPARE(fx->ui.shown, QStringList({u"没有可以撤销的批量修改。"_s}));
        QCOMPARE(rows(fx->session).value(ids.first()).price, afterFirst);
    }

    void deletedProductsCounted() {
        const QList<qint64> ids = fx->addProducts(u"gone"_s, 2, Dict{{u"price"_s, priceTable(2)}});
        QVERIFY(apply(fx->session, multiplyPrices(2.f), ids).applied);
        // One product is deleted after the batch. Undo restores the other and reports one missing.
        QVERIFY(deleteProducts(fx->session.prodConn, {ids.last()}));
        fx->ui.shown.clear();
        const BatchUndoResult result = undo(fx->session);
        QCOMPARE(result.restored, 1);
        QCOMPARE(result.missing, 1);
        QCOMPARE(fx->ui.shown.constLast(), u"已撤销上次批量修改，恢复了1个产品。1个产品已被删除。"_s);
    }
};

QTEST_GUILESS_MAIN(TestBatchUndo)
#include "tst_batchundo.moc"
