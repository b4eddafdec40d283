/*
 * Checks the product list widget (its grid model, tick header, function bar and paging) on a
 * staged folder holding five sample products, to which some tests add numbered ones. Each test
 * builds a Fixture and calls loadData, plus refreshBasedic where captions are needed. It then
 * reads cells through the model or acts through clickCell, the tick header and function-bar
 * buttons, which update session.selIdDic and session.curPage. Column 0 is the tick column, and
 * field columns follow in columnIds() order, shifted by one. Sizes are kept in twips and compared
 * after twipsToPixels.
 */
#include "common/gui/twips.h"
#include "productlist/gridfixture.h"
#include "productlist/gridgeometry.h"
#include "productlist/gui/functionbar.h"
#include "productlist/gui/productgrid.h"
#include "productlist/gui/productgridmodel.h"
#include "productlist/gui/productlistwidget.h"
#include "productlist/gui/tickheader.h"
#include "storage/queries.h"

#include <QFont>
#include <QHeaderView>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace velmora;
using namespace Qt::StringLiterals;

namespace {

// The staged folder with a "no picture" picture of its own (200 x 100).
class Fixture : public test::GridFixture {
public:
    // Adds skin/nopic.jpg, a 200 × 100 grey image. ready stays true only if the base fixture was
    // ready and the save succeeded.
    Fixture() {
        QDir().mkpath(dir.path() + u"/skin"_s);
        QImage nopic(200, 100, QImage::Format_RGB32);
        nopic.fill(Qt::gray);
        ready = ready && nopic.save(dir.path() + u"/skin/nopic.jpg"_s);
    }
};

// Returns the first row whose name1 starts with prefix, or -1.
int rowTitled(const ProductGridModel* model, const QString& prefix) {
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->row(row).record.text(u"name1"_s).startsWith(prefix)) return row;
    }
    return -1;
}

int columnOf(const ProductGridModel* model, const QString& fieldId) {
    // indexOf gives -1 for an unknown field, so the result is then 0, the tick column.
    return int(model->columnIds().indexOf(fieldId)) + 1;
}

QString display(const ProductGridModel* model, int row, const QString& fieldId) {
    return model->index(row, columnOf(model, fieldId)).data().toString();
}

void press(ProductListWidget& widget, int index) {
    // Clicks the function-bar button with that index.
    widget.functionBar()->button(index)->click();
}

} // namespace

class TestProductGrid : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void columns() {
        Fixture f;
        QVERIFY(f.ready);
        ProductListWidget widget(f.session);
        widget.refreshBasedic();
        widget.loadData();
        const ProductGridModel* model = widget.grid()->gridModel();
        // The layout's fields, with the kept cost and the profit after the price.
        const Dict& layout = f.session.settingsDoc.value(u"b"_s).toDict();
        QList<std::pair<QString, int>> expected;
        for (qsizetype i = 0; i < layout.count(); ++i) {
            expected.append({f.session.fieldDefs.value(layout.keyAt(i)).toDict().text(u"c"_s), layout.valueAt(i).toInt()});
            // Two computed columns of 1000 twips each follow right after price.
            if (layout.keyAt(i) == u"price"_s) expected << std::pair(u"成本"_s, 1000) << std::pair(u"利润"_s, 1000);
        }
        // +1 for the tick column, which is 230 twips wide.
        QCOMPARE(model->columnCount(), expected.size() + 1);
        QCOMPARE(widget.grid()->columnWidth(0), twipsToPixels(230));
        QCOMPARE(widget.grid()->horizontalHeader()->height(), twipsToPixels(300));
        for (qsizetype i = 0; i < expected.size(); ++i) {
            const int column = int(i) + 1;
            QCOMPARE(model->headerData(column, Qt::Horizontal).toString(), expected.at(i).first);
            QCOMPARE(widget.grid()->columnWidth(column), twipsToPixels(expected.at(i).second));
        }
        QVERIFY(!widget.grid()->tickHeader()->isTicked());
        // All five sample products fit on one page.
        QCOMPARE(model->rowCount(), 5);
        QCOMPARE(widget.functionBar()->labelText(), u"页数:1/1 产品数:5"_s);
    }

    void cellTexts() {
        Fixture f;
        QVERIFY(f.ready);
        ProductListWidget widget(f.session);
        widget.refreshBasedic();
        widget.loadData();
        const ProductGridModel* model = widget.grid()->gridModel();

        const int watch = rowTitled(model, u"Men Automatic Mechanical Watch"_s);
        QVERIFY(watch >= 0);
        const QString price = display(model, watch, u"price"_s);
        // Each tier line holds the quantity range, the dollar price and the days, and ends in a
        // line break.
        QVERIFY2(price.startsWith(u"1   - 5   $168.16   14天 \n"_s), qPrintable(price));
        // Keywords are shown one per line.
        QCOMPARE(display(model, watch, u"k1"_s), u"mechanical watch\nmen watch\nautomatic wristwatch"_s);
        QCOMPARE(display(model, watch, u"id"_s), QString::number(model->row(watch).id));

        const int phoneCase = rowTitled(model, u"Shockproof Clear Silicone Phone Case"_s);
        // A price below 1 is shown without its leading zero.
        QVERIFY(display(model, phoneCase, u"price"_s).contains(u"$.50 "_s));
        // salemethod shows the packed-sale caption with the count in parentheses.
        QCOMPARE(display(model, phoneCase, u"salemethod"_s), u"打包出售(10)"_s);

        const QModelIndex address = model->index(watch, columnOf(model, u"url"_s));
        QCOMPARE(address.data().toString(), u"https://detail.tmall.com/item.htm?id=639912347788"_s);
        // The address cell is underlined and pure blue, while the title cell sets no font.
        QVERIFY(address.data(Qt::FontRole).value<QFont>().underline());
        QCOMPARE(address.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(0, 0, 255));
        QVERIFY(!model->index(watch, columnOf(model, u"name1"_s)).data(Qt::FontRole).isValid());
    }

    void pictures() {
        Fixture f;
        QVERIFY(f.ready);
        // The product titled Missing picture is expected to show the fixture's 200 × 100 skin
        // picture.
        const qint64 missing =
            saveProduct(f.session.prodConn, QString(),
                        Dict{{u"name1"_s, u"Missing picture"_s}, {u"pic"_s, u"[\"00000000.jpg\"]"_s}}, false);
        // An empty picture list gives no PictureRole data and the default row height.
        const qint64 none = saveProduct(f.session.prodConn, QString(),
                                        Dict{{u"name1"_s, u"No picture"_s}, {u"pic"_s, u"[]"_s}}, false);
        QVERIFY(missing > 0 && none > 0);
        ProductListWidget widget(f.session);
        widget.loadData();
        ProductGrid* grid = widget.grid();
        const ProductGridModel* model = grid->gridModel();
        // The layout's pic width is also the grid's picture column width, in twips.
        const int column = f.session.settingsDoc.value(u"b"_s).toDict().value(u"pic"_s).toInt();
        QCOMPARE(grid->pictureColumnWidth(), column);

        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex cell = model->index(row, 1);
            const QString title = model->row(row).record.text(u"name1"_s);
            if (title == u"No picture"_s) {
                QVERIFY(!cell.data(ProductGridModel::PictureRole).isValid());
                QCOMPARE(grid->rowHeightTwips(row), ProductGrid::defaultRowHeight);
                continue;
            }
            const QPixmap picture = cell.data(ProductGridModel::PictureRole).value<QPixmap>();
            QVERIFY2(!picture.isNull(), qPrintable(title));
            if (title == u"Missing picture"_s) QCOMPARE(picture.size(), QSize(200, 100));
            // Row height comes from the column width and the picture's own proportions.
            const int height = pictureRowHeight(column, picture.width(), picture.height());
            QCOMPARE(grid->rowHeightTwips(row), height);
            QCOMPARE(grid->rowHeight(row), twipsToPixels(height));
        }
    }

    void ticksKeptAcrossPages() {
        Fixture f;
        QVERIFY(f.ready);
        // 31 added to the five samples gives 36, shown as pages of 30 and 6.
        f.addProducts(u"Paged"_s, 31);
        ProductListWidget widget(f.session);
        widget.loadData();
        ProductGrid* grid = widget.grid();
        ProductGridModel* model = grid->gridModel();
        QCOMPARE(model->rowCount(), 30);
        QCOMPARE(widget.functionBar()->labelText(), u"页数:1/2 产品数:36"_s);
        QList<qint64> ticked;
        for (int row : {0, 2, 5}) {
            // Clicking column 0 ticks the row and records its id as a key with value 1 in
            // selIdDic.
            grid->clickCell(row, 0);
            ticked.append(model->row(row).id);
        }
        QCOMPARE(f.session.selIdDic.count(), 3);
        QCOMPARE(f.session.selIdDic.text(QString::number(ticked.first())), u"1"_s);

        press(widget, NextPage);
        QCOMPARE(f.session.curPage, 2);
        QCOMPARE(model->rowCount(), 6);
        // Page 2 shows other products, and none of them is ticked.
        for (int row = 0; row < model->rowCount(); ++row)
            QVERIFY(!model->isTicked(row));
        press(widget, PreviousPage);
        QCOMPARE(f.session.curPage, 1);
        // Back on page 1 the ticks are restored from selIdDic, both in isTicked and in the check
        // state the view draws.
        for (int row = 0; row < model->rowCount(); ++row) {
            QCOMPARE(model->isTicked(row), ticked.contains(model->row(row).id));
            QCOMPARE(model->index(row, 0).data(Qt::CheckStateRole).toInt(),
                     int(ticked.contains(model->row(row).id) ? Qt::Checked : Qt::Unchecked));
        }

        // Unticking by a second click takes the product out of the selection.
        grid->clickCell(0, 0);
        QCOMPARE(f.session.selIdDic.count(), 2);
    }

    void headerBox() {
        Fixture f;
        QVERIFY(f.ready);
        f.addProducts(u"Paged"_s, 31);
        ProductListWidget widget(f.session);
        widget.loadData();
        TickHeader* header = widget.grid()->tickHeader();
        QSignalSpy toggles(header, &TickHeader::tickToggled);
        // Clicking section 0 ticks every row of the page shown: 30 of the 36 products.
        header->sectionClicked(0);
        QCOMPARE(toggles.count(), 1);
        QVERIFY(header->isTicked());
        QCOMPARE(f.session.selIdDic.count(), 30); // the page shown, not the others
        // A second click unticks them all.
        header->sectionClicked(0);
        QCOMPARE(f.session.selIdDic.count(), 0);
        header->sectionClicked(2); // another column's header is no tick box
        // Still two emissions: only section 0 toggles.
        QCOMPARE(toggles.count(), 2);
    }

    void pageButtonLimits() {
        Fixture f;
        QVERIFY(f.ready);
        f.addProducts(u"Paged"_s, 60); // 65 products: 3 pages
        ProductListWidget widget(f.session);
        widget.loadData();
        FunctionBar* bar = widget.functionBar();
        QSignalSpy pages(bar, &FunctionBar::changePage);

        // On page 1, previous and first emit no changePage.
        press(widget, PreviousPage);
        press(widget, FirstPage);
        QCOMPARE(pages.count(), 0);
        QCOMPARE(bar->labelText(), u"页数:1/3 产品数:65"_s);

        press(widget, LastPage);
        QCOMPARE(pages.count(), 1);
        QCOMPARE(f.session.curPage, 3);
        // The last page holds the remaining five.
        QCOMPARE(widget.grid()->gridModel()->rowCount(), 5);
        QCOMPARE(bar->labelText(), u"页数:3/3 产品数:65"_s);
        // On the last page, next and last emit nothing.
        press(widget, NextPage);
        press(widget, LastPage);
        QCOMPARE(pages.count(), 1);

        press(widget, PreviousPage);
        QCOMPARE(f.session.curPage, 2);
        press(widget, FirstPage);
        QCOMPARE(f.session.curPage, 1);
        // Three emissions in all (last, previous, first), and the final one carries page 1.
        QCOMPARE(pages.count(), 3);
        QCOMPARE(pages.last().at(0).toInt(), 1);
    }

    void buttonsAndLabel() {
        FunctionBar bar;
        // Before any load the label shows zero pages and zero products.
        QCOMPARE(bar.labelText(), u"页数:0/0 产品数:0"_s);
        QSignalSpy commands(&bar, &FunctionBar::clickFunc);
        QSignalSpy pages(&bar, &FunctionBar::changePage);
        const QStringList captions = {u"新增产品"_s, u"删除产品"_s, u"选择全部"_s, u"取消选择"_s,
                                      u"导出产品"_s, u"导入产品"_s, u"放大图片"_s, u"缩小图片"_s};
        // functionButtons is the table the bar is built from: each entry has an index, a caption
        // and a left edge in twips.
        for (const FunctionButton& entry : functionButtons) {
            QPushButton* button = bar.button(entry.index);
            QCOMPARE(button->text(), QString::fromUtf16(entry.caption));
            QCOMPARE(button->x(), twipsToPixels(entry.left));
            button->click();
        }
        // Eight clickFunc emissions, each carrying its button's caption, in table order.
        QCOMPARE(commands.count(), 8);
        for (int i = 0; i < captions.size(); ++i)
            QCOMPARE(commands.at(i).at(0).toString(), captions.at(i));
        QCOMPARE(pages.count(), 0); // before the first load there is no page to go to
    }

    void deleteTicked() {
        Fixture f;
        QVERIFY(f.ready);
        ProductListWidget widget(f.session);
        widget.loadData();
        // Button 10 with nothing ticked stops at the prompt.
        press(widget, 10);
        QCOMPARE(f.ui.shown, QStringList{u"请选择要删除的产品"_s});

        f.ui.shown.clear();
        for (int row : {0, 1, 4})
            widget.grid()->clickCell(row, 0);
        // Ok is queued to answer the confirmation, which names the count.
        f.ui.answers.enqueue(Interaction::Answer::Ok);
        press(widget, 10);
        QCOMPARE(f.ui.shown, (QStringList{u"确定要删除所选的3个产品吗？"_s, u"成功删除3个产品"_s}));
        QCOMPARE(widget.grid()->gridModel()->rowCount(), 2);
        QCOMPARE(widget.functionBar()->labelText(), u"页数:1/1 产品数:2"_s);
        // Deleted products leave the selection, which ends up empty.
        QVERIFY(f.session.selIdDic.isEmpty());
    }

    void selectNone() {
        Fixture f;
        QVERIFY(f.ready);
        ProductListWidget widget(f.session);
        widget.loadData();
        // Button 0 ticks all five rows and the header box; button 2 clears both.
        press(widget, 0);
        QCOMPARE(f.session.selIdDic.count(), 5);
        QVERIFY(widget.grid()->tickHeader()->isTicked());
        press(widget, 2);
        QVERIFY(f.session.selIdDic.isEmpty());
        QVERIFY(!widget.grid()->tickHeader()->isTicked());
        for (int row = 0; row < widget.grid()->gridModel()->rowCount(); ++row)
            QVERIFY(!widget.grid()->gridModel()->isTicked(row));
    }

    void zoom() {
        Fixture f;
        QVERIFY(f.ready);
        ProductListWidget widget(f.session);
        widget.loadData();
        ProductGrid* grid = widget.grid();
        const int width = grid->pictureColumnWidth();
        QList<int> heights;
        for (int row = 0; row < grid->gridModel()->rowCount(); ++row)
            heights.append(grid->rowHeightTwips(row));

        // Button 4 enlarges the picture column and each row height by zoomTwips.
        press(widget, 4);
        QCOMPARE(grid->pictureColumnWidth(), zoomTwips(width, true));
        QCOMPARE(grid->columnWidth(1), twipsToPixels(zoomTwips(width, true)));
        QCOMPARE(grid->rowHeightTwips(0), zoomTwips(heights.at(0), true));
        // Two enlarges followed by two shrinks come back within one twip, since each step rounds.
        press(widget, 4);
        press(widget, 3);
        press(widget, 3);
        QVERIFY(qAbs(grid->pictureColumnWidth() - width) <= 1);
        for (int row = 0; row < heights.size(); ++row)
            QVERIFY(qAbs(grid->rowHeightTwips(row) - heights.at(row)) <= 1);
        QCOMPARE(grid->rowHeight(0), twipsToPixels(grid->rowHeightTwips(0)));
    }

    void resizingPictureColumn() {
        Fixture f;
        QVERIFY(f.ready);
        ProductListWidget widget(f.session);
        widget.loadData();
        ProductGrid* grid = widget.grid();
        const int width = grid->pictureColumnWidth();
        const int height = grid->rowHeightTwips(0);
        // Doubling the picture column width doubles the row height, within 2 twips of rounding.
        grid->resizePictureColumn(width * 2);
        QCOMPARE(grid->pictureColumnWidth(), width * 2);
        QVERIFY(qAbs(grid->rowHeightTwips(0) - 2 * height) <= 2);
        QCOMPARE(grid->rowHeight(0), twipsToPixels(grid->rowHeightTwips(0)));
    }

    void clicks() {
        Fixture f;
        QVERIFY(f.ready);
        ProductListWidget widget(f.session);
        widget.refreshBasedic();
        widget.loadData();
        ProductGrid* grid = widget.grid();
        const ProductGridModel* model = grid->gridModel();
        QSignalSpy edits(&widget, &ProductListWidget::editRequested);
        QSignalSpy logins(&widget, &ProductListWidget::loginRequested);

        const int watch = rowTitled(model, u"Men Automatic Mechanical Watch"_s);
        // The address cell opens the address and does not request an edit.
        grid->clickCell(watch, columnOf(model, u"url"_s));
        QCOMPARE(f.ui.opened, QStringList{u"https://detail.tmall.com/item.htm?id=639912347788"_s});
        QCOMPARE(edits.count(), 0);

        const int fields = int(model->columnIds().size());
        const int boots = rowTitled(model, u"Women Ankle Boots"_s);
        // For the boots product, column fields − 3 carries the failure text, and clicking it
        // requests a login rather than an edit.
        QCOMPARE(model->cellText(boots, fields - 3), u"点击查看失败原因"_s);
        grid->clickCell(boots, fields - 3);
        QCOMPARE(logins.count(), 1);
        QCOMPARE(edits.count(), 0);

        grid->clickCell(watch, fields - 3); // no failure there: the product opens
        grid->clickCell(watch, columnOf(model, u"name1"_s));
        grid->clickCell(watch, 1);
        // Three edit requests (the empty failure cell, the title and the picture column), each
        // carrying the watch's id.
        QCOMPARE(edits.count(), 3);
        QCOMPARE(edits.at(0).at(0).toLongLong(), model->row(watch).id);
        QCOMPARE(logins.count(), 1);
        QCOMPARE(f.ui.opened.size(), 1);

        // The same through the mouse.
        widget.resize(1600, 1000);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        const QModelIndex title = model->index(watch, columnOf(model, u"name1"_s));
        // Real mouse clicks land at the centre of a cell's visual rect, once the widget is
        // exposed.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(title).center());
        QCOMPARE(edits.count(), 4);
        const QModelIndex tick = model->index(watch, 0);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(tick).center());
        QVERIFY(model->isTicked(watch));
        // A click on the tick cell ticks the row without requesting an edit.
        QCOMPARE(edits.count(), 4);
    }
};

QTEST_MAIN(TestProductGrid)
#include "tst_productgrid.moc"
