// The report window of "检查产品": one row per product with its problems,
// sortable, and the editor opened by a double-click.

#include "backoffice/gui/checkreportwindow.h"
#include "support/screenshot.h"

#include <QHeaderView>
#include <QLabel>
#include <QTest>
#include <QTreeWidget>

using namespace velmora;
using namespace Qt::StringLiterals;

class TestCheckReport : public QObject {
    Q_OBJECT

private:
    // Each entry holds an id, a title and its problems; an empty problem list means the product
    // passed, as id 3 does.
    static QList<ProductCheck> checks() {
        return {
            {3, u"Women Summer Floral Print Chiffon Dress"_s, {}},
            {12, u"Shockproof Clear Silicone Phone Case"_s,
             {u"没有产品图片"_s, u"价格第1个区间的单价须大于0"_s,
              u"必填属性“Material”未选择，上传时将使用“Linen(亚麻)”"_s}},
            {7, u"Vintage Pearl Drop Earrings"_s, {u"类目已失效，请更新类目数据后重新选择类目（类目ID：999999）"_s}},
        };
    }
    // Reads the text of column c from every top-level row in its current display order, so the
    // sort checks below compare whole columns.
    static QStringList column(QTreeWidget* list, int c) {
        QStringList texts;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            texts.append(list->topLevelItem(i)->text(c));
        return texts;
    }

private Q_SLOTS:
    void listsEveryProductWithItsProblems() {
        CheckReportWindow window;
        window.showChecks(checks());
        window.show();
        QCOMPARE(window.windowTitle(), u"检查产品"_s);
        QCOMPARE(window.summary(), u"检查了3个产品，2个未通过检查。双击一行可打开产品编辑窗口。"_s);
        // The most problems first.
        QCOMPARE(column(window.list(), 0), QStringList({u"12"_s, u"7"_s, u"3"_s}));
        QCOMPARE(window.list()->topLevelItem(0)->text(3),
                 u"没有产品图片\n价格第1个区间的单价须大于0\n必填属性“Material”未选择，上传时将使用“Linen(亚麻)”"_s);
        // A product with no problems shows "通过" in the problems column instead of an empty cell.
        QCOMPARE(window.list()->topLevelItem(2)->text(3), u"通过"_s);
        test::saveScreenshot(&window, u"check-report"_s);

        // Ids sort as numbers.
        window.list()->sortByColumn(0, Qt::AscendingOrder);
        QCOMPARE(column(window.list(), 0), QStringList({u"3"_s, u"7"_s, u"12"_s}));
        // Sorting by title orders Shockproof, Vintage, Women, which gives the ids 12, 7, 3.
        window.list()->sortByColumn(1, Qt::AscendingOrder);
        QCOMPARE(column(window.list(), 0), QStringList({u"12"_s, u"7"_s, u"3"_s}));
    }

    void doubleClickOpensTheProduct() {
        CheckReportWindow window;
        QList<qint64> opened;
        window.openProduct = [&opened](qint64 id) { opened.append(id); };
        window.showChecks(checks());
        window.show();
        // Row 1 in the default order is id 7, the product with one problem.
        QTreeWidgetItem* item = window.list()->topLevelItem(1);
        // Emitting the signal directly takes the place of a real mouse double-click, and the
        // window must pass the row's id to openProduct.
        Q_EMIT window.list()->itemDoubleClicked(item, 1);
        QCOMPARE(opened, QList<qint64>{7});
    }
};

QTEST_MAIN(TestCheckReport)
#include "tst_checkreport.moc"
