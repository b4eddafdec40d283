// The main window's own top-bar buttons: "检查产品" (the ticked products'
// check in the report window) and "重复产品" (the grid's twin view).

#include "appfixture.h"
#include "backoffice/gui/checkreportwindow.h"
#include "common/gui/twips.h"
#include "app/gui/mainwindow.h"
#include "productlist/gui/productgrid.h"
#include "productlist/gui/productlistwidget.h"
#include "productlist/gui/searchbar.h"
#include "support/screenshot.h"

#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace velmora;
using namespace Qt::StringLiterals;

class TestCheckButton : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The report opens only when the session's selection holds ids, so the first click with
    // nothing ticked must stop at a message and create no report window.
    void checksTheTickedProducts() {
        test::AppFixture app;
        QVERIFY(app.ready());
        MainWindow window(app.session);
        QVERIFY(window.load());
        QToolButton* button = window.checkButton();
        QVERIFY(button);
        QCOMPARE(button->text(), u"检查产品"_s);
        // After the buttons the configuration lists, which stay as they are.
        QVERIFY(!window.topButtons().contains(button));
        // The check button sits right after the configurable top buttons, each 1100 twips wide;
        // with four of them, its left edge is twipsToPixels(4400) and its size is 1100 by 950
        // twips.
        QCOMPARE(button->geometry(), QRect(twipsToPixels(double(window.topButtons().size()) * 1100), 0,
                                           twipsToPixels(1100), twipsToPixels(950)));

        button->click();
        QCOMPARE(app.interaction.shown, QStringList{u"请选择要检查的产品"_s});
        QVERIFY(!window.findChild<CheckReportWindow*>());

        // Ticking products 1 and 2 in selIdDic is what the button reads, so the report below has
        // exactly two rows.
        app.session.selIdDic.set(u"1"_s, u"1"_s);
        app.session.selIdDic.set(u"2"_s, u"1"_s);
        button->click();
        auto* report = window.findChild<CheckReportWindow*>();
        QVERIFY(report);
        QVERIFY(report->isVisible());
        QCOMPARE(report->summary(), u"检查了2个产品，全部通过检查。双击一行可打开产品编辑窗口。"_s);
        QCOMPARE(report->list()->topLevelItemCount(), 2);
        // The check runs to its end inside the click, so no busy state is left behind once the
        // report is showing.
        QVERIFY(!window.isBusy());
        test::saveScreenshot(&window, u"check-button"_s);
        test::saveScreenshot(report, u"check-report-samples"_s);
    }

    void twinsButtonShowsTheTwinView() {
        test::AppFixture app;
        QVERIFY(app.ready());
        MainWindow window(app.session);
        QVERIFY(window.load());
        QToolButton* button = window.twinsButton();
        QVERIFY(button);
        QCOMPARE(button->text(), u"重复产品"_s);
        // QRect::right() is left + width - 1, so the +1 puts the twins button directly against the
        // check button's edge with no gap or overlap.
        QCOMPARE(button->geometry().left(), window.checkButton()->geometry().right() + 1);

        button->click();
        // With no duplicates in the sample data, the click only shows a message and leaves the
        // twin filter off.
        QCOMPARE(app.interaction.shown, QStringList{u"没有发现重复的产品。"_s});
        QVERIFY(!app.session.whereSql.twinsOnly);

        // Two sample products of one source item.
        const qint64 newest = app.session.prodConn.query(u"select max(id) as n from prod"_s).number(u"n"_s);
        const qint64 oldest = app.session.prodConn.query(u"select min(id) as n from prod"_s).number(u"n"_s);
        for (const qint64 id : {newest, oldest})
            QVERIFY(app.session.prodConn.exec(u"update prod set url=? where id=?"_s,
                                              {u"https://www.aliexpress.com/item/1005009.html"_s, id}));
        QVERIFY(!button->isChecked());
        button->click();
        QVERIFY(app.session.whereSql.twinsOnly);
        QVERIFY(button->isChecked());
        const auto* grid = window.productListWidget()->grid();
        // Only the two products that share an address stay in the grid while the twin filter is
        // on.
        QCOMPARE(grid->model()->rowCount(), 2);
        QVERIFY(!window.isBusy());
        test::saveScreenshot(&window, u"twin-view"_s);

        // A second click shows every product again.
        button->click();
        QVERIFY(!button->isChecked());
        // Five is the fixture's full product count, so the filter is cleared completely and no
        // rows are lost.
        QCOMPARE(grid->model()->rowCount(), 5);
        // So does a search, and the button is released.
        button->click();
        QVERIFY(button->isChecked());
        // A search replaces the twin filter, so the button must be released even though it was not
        // clicked.
        window.productListWidget()->searchBar()->searchButton()->click();
        QVERIFY(!button->isChecked());
        QCOMPARE(grid->model()->rowCount(), 5);
    }
};

QTEST_MAIN(TestCheckButton)
#include "tst_checkbutton.moc"
