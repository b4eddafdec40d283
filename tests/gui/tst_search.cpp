/*
 * Drives ProductListWidget over a GridFixture database through its search bar and function bar.
 * refreshBasedic fills the drop-downs and lays them out, loadData fills the grid, and a click on
 * the search button builds the session's where clause and reloads the grid. The tests then read
 * titles back from the grid model. They cover drop-down contents and twip positions, parameter
 * binding of the typed title fragment, filtering by status and by group (chosen or typed),
 * selecting every match across pages, and the return to page 1.
 */
#include "common/gui/twips.h"
#include "editor/gui/combo3.h"
#include "editor/gui/input1.h"
#include "productlist/gridfixture.h"
#include "productlist/gui/functionbar.h"
#include "productlist/gui/productgrid.h"
#include "productlist/gui/productgridmodel.h"
#include "productlist/gui/productlistwidget.h"
#include "productlist/gui/searchbar.h"
#include "productlist/gui/tickheader.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace velmora;
using namespace Qt::StringLiterals;

namespace {

// Returns the data stored under role for each item of the Combo3's inner combo box, in list order;
// with Qt::UserRole these are ids, with "_" as the no-filter entry at index 0.
QStringList entries(Combo3* combo, int role) {
    QStringList out;
    for (int i = 0; i < combo->box()->count(); ++i)
        out.append(combo->box()->itemData(i, role).toString());
    return out;
}

void search(ProductListWidget& widget, const QString& fragment) {
    // The box is cleared before typing, so an earlier fragment is not kept; an empty fragment
    // therefore removes the title filter.
    auto* box = qobject_cast<QLineEdit*>(widget.searchBar()->titleBox()->box());
    box->clear();
    QTest::keyClicks(box, fragment);
    widget.searchBar()->searchButton()->click();
}

// Reads name1 from each row's record; only the rows of the current page are in the model.
QStringList titles(const ProductListWidget& widget) {
    QStringList out;
    const ProductGridModel* model = widget.grid()->gridModel();
    for (int row = 0; row < model->rowCount(); ++row)
        out.append(model->row(row).record.text(u"name1"_s));
    return out;
}

} // namespace

class TestSearch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dropDowns() {
        test::GridFixture f;
        QVERIFY(f.ready);
        ProductListWidget widget(f.session);
        widget.refreshBasedic();
        SearchBar* bar = widget.searchBar();

        QCOMPARE(bar->titleBox()->titleText(),
                 f.session.fieldDefs.value(u"name1"_s).toDict().text(u"c"_s) + u":  "_s);
        QVERIFY(!bar->titleBox()->tipShown());
        QCOMPARE(bar->titleBox()->widthTwips(), 900 + 3200);

        // The no-filter id "_" comes first, then the five group ids.
        QCOMPARE(entries(bar->groupBox(), Qt::UserRole),
                 (QStringList{u"_"_s, u"250001001"_s, u"250001002"_s, u"250001003"_s, u"250001004"_s,
                              u"250001005"_s}));
        QCOMPARE(bar->groupBox()->box()->itemText(0), u"所有产品组"_s);
        QCOMPARE(entries(bar->checkStatusBox(), Qt::UserRole),
                 (QStringList{u"_"_s, u"1"_s, u"2"_s, u"3"_s, u"4"_s}));
        QCOMPARE(bar->checkStatusBox()->box()->itemText(0), u"所有状态"_s);
        QCOMPARE(entries(bar->uploadStatusBox(), Qt::UserRole),
                 (QStringList{u"_"_s, u"1"_s, u"2"_s, u"3"_s}));
        QCOMPARE(bar->uploadStatusBox()->box()->itemText(0), u"所有状态"_s);
        QCOMPARE(bar->categoryBox()->box()->itemText(0), u"所有类目"_s);
        // One entry per cateCache value plus the no-filter entry at index 0, so item 1 shows
        // cateCache's first value.
        QCOMPARE(bar->categoryBox()->box()->count(), f.session.cateCache.count() + 1);
        QCOMPARE(bar->categoryBox()->box()->itemText(1), f.session.cateCache.valueAt(0).toText());
        // The no-filter entries stay out of the lists they were built from.
        QVERIFY(!f.session.cateCache.contains(u"_"_s));

        for (Combo3* combo :
             {bar->groupBox(), bar->checkStatusBox(), bar->uploadStatusBox(), bar->categoryBox()}) {
            QCOMPARE(combo->valueId(), u"_"_s);
            QVERIFY(!combo->tipShown());
        }
        // Widths add up in twips: the title box spans 900 + 3200 = 4100, plus a 120 gap puts the
        // group box at 4220; its 3950 width and another 120 gap put the check status box at 8290.
        QCOMPARE(bar->groupBox()->x(), twipsToPixels(900 + 3200 + 120));
        QCOMPARE(bar->groupBox()->widthTwips(), 750 + 3200);
        QCOMPARE(bar->checkStatusBox()->x(), twipsToPixels(900 + 3200 + 120 + 750 + 3200 + 120));
        // The category box starts at the left edge, while the upload status box sits at 900 + 6525
        // + 120 = 7545 twips and the search button at 7545 + 900 + 2000 + 252 = 10697.
        QCOMPARE(bar->categoryBox()->x(), 0);
        QCOMPARE(bar->uploadStatusBox()->x(), twipsToPixels(900 + 6525 + 120));
        QCOMPARE(bar->searchButton()->x(), twipsToPixels(900 + 6525 + 120 + 900 + 2000 + 252));
    }

    void apostrophe() {
        test::GridFixture f;
        QVERIFY(f.ready);
        // addProducts appends a running number to the title, which is why the match reads "it's a
        // watch 1".
        f.addProducts(u"it's a watch"_s, 1);
        f.addProducts(u"its ok"_s, 1);
        ProductListWidget widget(f.session);
        widget.refreshBasedic();
        widget.loadData();
        search(widget, u"it's"_s);
        QCOMPARE(titles(widget), QStringList{u"it's a watch 1"_s});
        // The fragment is bound as typed, never written into the statement.
        QVariantList params;
        // whereClause fills params and returns the text with a ? placeholder; the apostrophe
        // appears only in the bound value, wrapped in % for like.
        QCOMPARE(f.session.whereSql.whereClause(params), u" where name1 like ?"_s);
        QCOMPARE(params, QVariantList{u"%it's%"_s});
        QCOMPARE(widget.functionBar()->labelText(), u"页数:1/1 产品数:1"_s);

        search(widget, QString());
        // The fixture's five products plus the two added here make seven rows once the filter is
        // gone.
        QCOMPARE(titles(widget).size(), 7);
        QVERIFY(f.session.whereSql.isEmpty());
    }

    void dropDownChoice_data() {
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("checkStatus");
        QTest::addColumn<int>("uploadStatus");
        QTest::addColumn<QStringList>("found"); // title beginnings
        // Each value is a combo index, with 0 as no-filter; index 4 of the check status box is id
        // "4".
        QTest::newRow("audit status") << 0 << 4 << 0 << QStringList{u"Men Automatic Mechanical Watch"_s};
        QTest::newRow("upload status")
            << 0 << 0 << 2
            << QStringList{u"Men Automatic Mechanical Watch"_s, u"Shockproof Clear Silicone Phone Case"_s};
        QTest::newRow("product group chosen from the list")
            << 4 << 0 << 0 << QStringList{u"Men Automatic Mechanical Watch"_s};
        // Group 1 together with upload status 2 finds nothing, showing that the filters are
        // combined rather than used one at a time.
        QTest::newRow("group and upload status") << 1 << 0 << 2 << QStringList();
    }
    void dropDownChoice() {
        QFETCH(int, group);
        QFETCH(int, checkStatus);
        QFETCH(int, uploadStatus);
        QFETCH(QStringList, found);
        test::GridFixture f;
        QVERIFY(f.ready);
        ProductListWidget widget(f.session);
        widget.refreshBasedic();
        widget.loadData();
        SearchBar* bar = widget.searchBar();
        bar->groupBox()->box()->setCurrentIndex(group);
        bar->checkStatusBox()->box()->setCurrentIndex(checkStatus);
        bar->uploadStatusBox()->box()->setCurrentIndex(uploadStatus);
        bar->searchButton()->click();
        const QStringList shown = titles(widget);
        // Only the sizes and title beginnings are compared, since shown titles can be longer than
        // the listed prefixes.
        QCOMPARE(shown.size(), found.size());
        for (int i = 0; i < found.size(); ++i)
            QVERIFY2(shown.at(i).startsWith(found.at(i)), qPrintable(shown.at(i)));
    }

    // Products keep group names: the grid shows them and the search compares
    // the group box's text, whether chosen or typed.
    void groupByName_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found"); // title beginnings
        QTest::newRow("typed name") << u"Jewelry"_s << QStringList{u"Vintage Pearl Drop Earrings"_s};
        // A typed name that no product has matches nothing rather than being ignored.
        QTest::newRow("unknown name") << u"Hats"_s << QStringList();
        // Typing the no-filter entry's text matches all five fixture products, just as choosing
        // that entry would.
        QTest::newRow("no-filter text")
            << u"所有产品组"_s
            << QStringList{u"Women Ankle Boots"_s, u"Men Automatic Mechanical Watch"_s, u"Vintage Pearl"_s,
                           u"Shockproof Clear Silicone Phone Case"_s, u"Women Summer Floral"_s};
    }
    void groupByName() {
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        test::GridFixture f;
        QVERIFY(f.ready);
        ProductListWidget widget(f.session);
        widget.refreshBasedic();
        widget.loadData();
        const ProductGridModel* model = widget.grid()->gridModel();
        // The +1 skips the tick column; if group1 is missing, indexOf gives -1, the column becomes
        // 0, and the next check fails.
        const int groupColumn = int(model->columnIds().indexOf(u"group1"_s)) + 1; // after the tick boxes
        QVERIFY(groupColumn > 0);
        QStringList groups;
        for (int row = 0; row < model->rowCount(); ++row)
            groups.append(model->cellText(row, groupColumn));
        groups.sort();
        QCOMPARE(groups, (QStringList{u"Dresses & Tops"_s, u"Jewelry"_s, u"Phone Accessories"_s, u"Shoes"_s,
                                      u"Watches"_s}));

        QComboBox* box = widget.searchBar()->groupBox()->box();
        QVERIFY(box->isEditable());
        box->lineEdit()->clear();
        box->lineEdit()->insert(typed); // as typed (keyClicks knows Latin-1 only)
        widget.searchBar()->searchButton()->click();
        const QStringList shown = titles(widget);
        QCOMPARE(shown.size(), found.size());
        for (int i = 0; i < found.size(); ++i)
            QVERIFY2(shown.at(i).startsWith(found.at(i)), qPrintable(shown.at(i)));
    }

    void selectAllAcrossPages() {
        test::GridFixture f;
        QVERIFY(f.ready);
        const QList<qint64> matches = f.addProducts(u"Match"_s, 40);
        ProductListWidget widget(f.session);
        widget.refreshBasedic();
        widget.loadData();
        // A row is ticked before searching, to show that a new search clears the selection.
        widget.grid()->clickCell(0, 0);
        search(widget, u"match"_s);
        QVERIFY(f.session.selIdDic.isEmpty());
        // Forty matches fill two pages; the second page holds 10 rows, so the first shows 30.
        QCOMPARE(widget.functionBar()->labelText(), u"页数:1/2 产品数:40"_s);

        // Selects all 40 matches, not only the 30 shown, recording each id in selIdDic with the
        // value "1".
        widget.functionBar()->button(0)->click(); // "选择全部"
        QCOMPARE(f.session.selIdDic.count(), 40);
        for (qint64 id : matches)
            QCOMPARE(f.session.selIdDic.text(QString::number(id)), u"1"_s);
        QVERIFY(widget.grid()->tickHeader()->isTicked());
        const ProductGridModel* model = widget.grid()->gridModel();
        for (int row = 0; row < model->rowCount(); ++row)
            QVERIFY(model->isTicked(row));

        widget.functionBar()->button(NextPage)->click();
        // The ticks on page 2 come from selIdDic, since those rows were not loaded when button 0
        // was clicked.
        QCOMPARE(model->rowCount(), 10);
        for (int row = 0; row < model->rowCount(); ++row)
            QVERIFY(model->isTicked(row));

        // A new search starts again on page 1 with nothing ticked.
        search(widget, u"match"_s);
        QCOMPARE(f.session.curPage, 1);
        QVERIFY(f.session.selIdDic.isEmpty());
        QVERIFY(!widget.grid()->tickHeader()->isTicked());
    }

    void refreshGoesBackToFirstPage() {
        test::GridFixture f;
        QVERIFY(f.ready);
        // 31 added products plus the fixture's five make 36 rows, more than one page, so NextPage
        // can reach page 2.
        f.addProducts(u"Paged"_s, 31);
        ProductListWidget widget(f.session);
        widget.refreshBasedic();
        widget.loadData();
        widget.functionBar()->button(NextPage)->click();
        QCOMPARE(f.session.curPage, 2);
        widget.refreshBasedic();
        // refreshBasedic resets the current page to 1 and the category back to no-filter.
        QCOMPARE(f.session.curPage, 1);
        QCOMPARE(widget.searchBar()->categoryBox()->valueId(), u"_"_s);
    }
};

QTEST_MAIN(TestSearch)
#include "tst_search.moc"
