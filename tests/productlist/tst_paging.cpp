/*
 * Checks the paging arithmetic and the grid geometry helpers: page counts at 30 products per page,
 * which page each navigation button moves to, the page label, the table of function buttons,
 * picture row heights in twips and zoom steps. Every helper is a pure function of its arguments,
 * so each slot compares direct results with worked numbers.
 */
#include "productlist/gridgeometry.h"
#include "productlist/paging.h"

#include <QTest>

using namespace velmora;
using namespace Qt::StringLiterals;

class TestPaging : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pageCounts_data() {
        QTest::addColumn<int>("products");
        QTest::addColumn<int>("pages");
        // The page count rounds up, so 30 products fill one page, 31 need two and 95 need four.
        QTest::newRow("none") << 0 << 0;
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("full page") << 30 << 1;
        QTest::newRow("one more") << 31 << 2;
        QTest::newRow("many") << 95 << 4;
    }
    void pageCounts() {
        QFETCH(int, products);
        QFETCH(int, pages);
        QCOMPARE(pageCount(products), pages);
    }

    void buttons_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("page"); // 0: the button does nothing
        // A result of 0 means no move: first or previous on page 1, next or last on the last page,
        // and any button before a load or with no pages.
        QTest::newRow("first from 3") << int(FirstPage) << 3 << 4 << 1;
        QTest::newRow("first on 1") << int(FirstPage) << 1 << 4 << 0;
        QTest::newRow("previous from 2") << int(PreviousPage) << 2 << 4 << 1;
        QTest::newRow("previous on 1") << int(PreviousPage) << 1 << 4 << 0;
        QTest::newRow("next from 1") << int(NextPage) << 1 << 4 << 2;
        QTest::newRow("next on last") << int(NextPage) << 4 << 4 << 0;
        QTest::newRow("next before any load") << int(NextPage) << 0 << 0 << 0;
        QTest::newRow("last from 2") << int(LastPage) << 2 << 4 << 4;
        QTest::newRow("last on last") << int(LastPage) << 4 << 4 << 0;
        QTest::newRow("last with no pages") << int(LastPage) << 1 << 0 << 0;
        // 9 is not a paging button, so it never moves the page.
        QTest::newRow("a command button") << 9 << 2 << 4 << 0;
    }
    void buttons() {
        QFETCH(int, button);
        QFETCH(int, current);
        QFETCH(int, count);
        QFETCH(int, page);
        // The product total is derived as count times 30, which keeps it consistent with the page
        // count.
        QCOMPARE(pageAfterButton(button, PageState{current, count, count * 30}), page);
    }

    void label() {
        QCOMPARE(pageLabel(PageState{}), u"页数:0/0 产品数:0"_s);
        QCOMPARE(pageLabel(PageState{2, 3, 65}), u"页数:2/3 产品数:65"_s);
    }

    void buttonTable() {
        QCOMPARE(functionButtons.size(), size_t(12));
        QCOMPARE(QString::fromUtf16(functionButtons[2].caption), u"选择全部"_s);
        QCOMPARE(functionButtons[2].index, 0);
        // The left edges lie 960 twips apart starting from 0, so entry 11 sits at 11 × 960 =
        // 10560.
        QCOMPARE(functionButtons[11].left, 10560);
        for (size_t i = 1; i < functionButtons.size(); ++i)
            QCOMPARE(functionButtons[i].left - functionButtons[i - 1].left, 960);
    }

    void pictureRows() {
        // A 1500-twip column with a 400 x 300 picture: 1125 twips; rounded down.
        QCOMPARE(pictureRowHeight(1500, 400, 300), 1125);
        // 1000 × 2 / 3 = 666.67 is cut down to 666, and a zero-sized picture gives 0.
        QCOMPARE(pictureRowHeight(1000, 3, 2), 666);
        QCOMPARE(pictureRowHeight(1500, 0, 0), 0);
        // The height scales by the new width over the old: 1125 × 3000 / 1500 = 2250, while 1000 ×
        // 1001 / 3 = 333666.67 rounds to 333667; a zero old width keeps the height.
        QCOMPARE(rescaledRowHeight(1125, 3000, 1500), 2250);
        QCOMPARE(rescaledRowHeight(1000, 1001, 3), 333667);
        QCOMPARE(rescaledRowHeight(700, 1500, 0), 700);
    }

    void zoomSteps() {
        // Zooming in multiplies by 1.2 and zooming out divides by it, so 1125 becomes 1350.
        QCOMPARE(zoomTwips(1500, true), 1800);
        QCOMPARE(zoomTwips(1800, false), 1500);
        QCOMPARE(zoomTwips(1125, true), 1350);
        // Two steps in and two steps out must return within one twip of the start, which bounds
        // rounding drift.
        int width = 1234;
        width = zoomTwips(zoomTwips(width, true), true);
        width = zoomTwips(zoomTwips(width, false), false);
        QVERIFY(qAbs(width - 1234) <= 1);
    }
};

QTEST_APPLESS_MAIN(TestPaging)
#include "tst_paging.moc"
