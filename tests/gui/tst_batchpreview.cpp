// The batch window's preview of the first ticked products before "确定", and
// its undo of the last batch change.

#include "batch/gui/batchpanels.h"
#include "batch/gui/batchwindow.h"
#include "productlist/gridfixture.h"
#include "storage/queries.h"
#include "support/screenshot.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace velmora;
using namespace velmora::test;
using namespace Qt::StringLiterals;

class TestBatchPreview : public QObject {
    Q_OBJECT

private:
    // Recreated in init and dropped in cleanup, so each test function starts from its own fixture.
    std::unique_ptr<GridFixture> fx;
    NoGrid grid;
    RecordingProgress progress;

    // Replaces the whole selection: each id is stored as its decimal string with the value "1".
    void tick(const QList<qint64>& ids) {
        fx->session.selIdDic.clear();
        for (qint64 id : ids)
            fx->session.selIdDic.set(QString::number(id), u"1"_s);
    }
    // Returns the id, name, old value and new value columns, or an empty list when the row is
    // missing, so a short preview fails the comparison instead of crashing.
    QStringList previewRow(BatchWindow& window, int row) {
        QTreeWidgetItem* item = window.previewList()->topLevelItem(row);
        if (!item) return {};
        return {item->text(0), item->text(1), item->text(2), item->text(3)};
    }

private Q_SLOTS:
    void init() {
        fx = std::make_unique<GridFixture>();
        QVERIFY(fx->ready);
        fx->session.grid = &grid;
        fx->session.progress = &progress;
    }
    void cleanup() { fx.reset(); }

    void previewShowsTheFirstTickedProducts() {
        // The price JSON has one tier: 1 to 9 pieces at 10, 3 days.
        const QList<qint64> ids =
            fx->addProducts(u"Silk Scarf"_s, 7, Dict{{u"price"_s, u"{\"\":[{\"min\":1,\"max\":9,\"pri\":10,\"days\":3}]}"_s},
                                                     {u"weight"_s, u"0.4"_s}});
        tick(ids);
        BatchWindow window(fx->session);
        window.curtitle = u"包装后重量"_s;
        window.load();
        window.show();
        // The preview list stays hidden until the preview button is pressed.
        QVERIFY(!window.previewList()->isVisible());
        window.numberPanel()->methodBox()->setCurrentText(u"乘"_s);
        QTest::keyClicks(window.numberPanel()->operandBox(), u"1.5"_s);
        window.findChild<QPushButton*>(u"previewButton"_s)->click();

        QVERIFY(window.previewList()->isVisible());
        // Seven products are ticked but only five rows are listed; the first row shows weight 0.4
        // × 1.5 = 0.6.
        QCOMPARE(window.previewList()->topLevelItemCount(), 5);
        QCOMPARE(previewRow(window, 0), QStringList({QString::number(ids.at(0)), u"Silk Scarf 1"_s, u"0.4"_s, u"0.6"_s}));
        // The fifth row is the fifth product, since the added names are numbered from 1.
        QCOMPARE(previewRow(window, 4).value(1), u"Silk Scarf 5"_s);
        // Nothing is written by a preview.
        QCOMPARE(productById(fx->session.prodConn, ids.at(0)).text(u"weight"_s), u"0.4"_s);

        // The price of every tier.
        tick({ids.at(2), ids.at(3)});
        // Selects the tree item whose UserRole data is "pri"; there is no break, so the last match
        // wins.
        for (int i = 0; i < window.fieldTree()->topLevelItemCount(); ++i) {
            if (window.fieldTree()->topLevelItem(i)->data(0, Qt::UserRole).toString() == u"pri"_s)
                window.fieldTree()->setCurrentItem(window.fieldTree()->topLevelItem(i));
        }
        QVERIFY(!window.previewList()->isVisible()); // another field empties the preview
        window.numberPanel()->methodBox()->setCurrentText(u"乘"_s);
        QTest::keyClicks(window.numberPanel()->operandBox(), u"1.5"_s);
        window.findChild<QPushButton*>(u"previewButton"_s)->click();
        // The tier text shows the price multiplied: 10 × 1.5 = 15, while the range and days stay
        // the same.
        QCOMPARE(previewRow(window, 0), QStringList({QString::number(ids.at(2)), u"Silk Scarf 3"_s,
                                                     u"1-9件 10美元 3天"_s, u"1-9件 15美元 3天"_s}));
        // Only the two newly ticked products are previewed.
        QCOMPARE(window.previewList()->topLevelItemCount(), 2);
        test::saveScreenshot(&window, u"batch-preview"_s);
    }

    void undoButtonRestoresTheLastChange() {
        const QList<qint64> ids = fx->addProducts(u"Linen Shirt"_s, 2, Dict{{u"weight"_s, u"0.4"_s}});
        tick(ids);
        BatchWindow window(fx->session);
        window.curtitle = u"包装后重量"_s;
        window.load();
        window.show();
        window.numberPanel()->methodBox()->setCurrentText(u"乘"_s);
        QTest::keyClicks(window.numberPanel()->operandBox(), u"2"_s);
        // Queued before OK so the upload question after the change gets "no".
        fx->ui.answers.enqueue(Interaction::Answer::No); // upload now?
        window.okButton()->click();
        // The change is written: 0.4 × 2 = 0.8.
        QCOMPARE(productById(fx->session.prodConn, ids.at(1)).text(u"weight"_s), u"0.8"_s);

        // Cleared so only the undo's confirmation and result messages are compared.
        fx->ui.shown.clear();
        auto* undo = window.findChild<QPushButton*>(u"undoButton"_s);
        QCOMPARE(undo->text(), u"撤销上次批量修改"_s);
        undo->click();
        // The confirmation names the field title and the product count, and the result message
        // repeats the count.
        QCOMPARE(fx->ui.shown, QStringList({u"确定要撤销上次批量修改（包装后重量，2个产品）吗？"_s,
                                            u"已撤销上次批量修改，恢复了2个产品。"_s}));
        // Undo restores the weight from before the change.
        QCOMPARE(productById(fx->session.prodConn, ids.at(1)).text(u"weight"_s), u"0.4"_s);
    }
};

QTEST_MAIN(TestBatchPreview)
#include "tst_batchpreview.moc"
