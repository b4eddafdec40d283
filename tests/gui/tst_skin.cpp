// The skin's look where it went wrong: the highlighted entry of an open
// drop-down, the function bar's captions and the grid's tick boxes.

#include "appfixture.h"
#include "common/network.h"
#include "editor/gui/combo3.h"
#include "productlist/gui/functionbar.h"
#include "productlist/gui/productgrid.h"
#include "productlist/gui/productgridmodel.h"
#include "productlist/gui/productlistwidget.h"
#include "productlist/gui/searchbar.h"
#include "app/gui/mainwindow.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTest>

using namespace velmora;

namespace {

// qGray weighs the colour channels into a value from 0 to 255; only values below 96 count as dark
// text, so light highlight colours stay out of the count.
bool isDark(QRgb pixel) {
    return qGray(pixel) < 96;
}

} // namespace

class TestSkin : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test and builds a fresh fixture and a main window, loaded and exposed; load
    // is what applies the skin being checked.
    void init() {
        app = std::make_unique<test::AppFixture>();
        QVERIFY(app->ready());
        window = std::make_unique<MainWindow>(app->session);
        QVERIFY(window->load()); // applies the skin
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup() {
        // The window is released before the fixture whose session it was built on.
        window.reset();
        app.reset();
    }

    void highlightedDropDownEntryShowsItsText_data() {
        QTest::addColumn<int>("which");
        QTest::newRow("audit status") << 0;
        QTest::newRow("upload status") << 1;
        QTest::newRow("category") << 2;
    }
    void highlightedDropDownEntryShowsItsText() {
        QFETCH(int, which);
        SearchBar* bar = window->productListWidget()->searchBar();
        Combo3* combos[] = {bar->checkStatusBox(), bar->uploadStatusBox(), bar->categoryBox()};
        // The row picks one of the search bar's three drop-downs; it needs at least two entries so
        // that entry 1 exists.
        QComboBox* box = combos[which]->box();
        QVERIFY(box->count() > 1);
        box->showPopup();
        QAbstractItemView* list = box->view();
        QTRY_VERIFY(list->isVisible());
        const QModelIndex entry = list->model()->index(1, 0);
        // Making entry 1 current gives it the highlight without any mouse hover.
        list->selectionModel()->setCurrentIndex(entry, QItemSelectionModel::ClearAndSelect);

        const QImage shown = list->viewport()->grab().toImage();
        const QRect rect = list->visualRect(entry);
        // Counts the dark pixels inside entry 1's rectangle on a grab of the list; more than 10
        // means its text was drawn in a colour that shows against the highlight.
        int dark = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                dark += isDark(shown.pixel(x, y)) ? 1 : 0;
        // Closed before the checks so that a failing row does not leave the popup open.
        box->hidePopup();
        QVERIFY2(dark > 10, "the highlighted entry's text must show");
        // And it stands out from the plain entries.
        QVERIFY(shown.pixel(rect.left() + 1, rect.center().y()) != qRgb(255, 255, 255));
    }

    void functionBarCaptionsFit() {
        const auto buttons = window->productListWidget()->functionBar()->findChildren<QPushButton*>();
        // findChildren searches the whole subtree, so exactly twelve push buttons are expected
        // anywhere in the bar.
        QCOMPARE(buttons.size(), 12);
        for (QPushButton* button : buttons) {
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            // The style's content rectangle is the room the caption gets once margins are taken
            // off; it must be at least as wide as the text, and a failure names the button.
            const QRect contents =
                button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            QVERIFY2(contents.width() >= button->fontMetrics().horizontalAdvance(button->text()),
                     qPrintable(button->text()));
        }
    }

    void tickBoxesStayInsideTheirCells() {
        ProductGrid* grid = window->productListWidget()->grid();
        QVERIFY(grid->gridModel()->rowCount() > 0);
        const QImage shown = grid->viewport()->grab().toImage();
        const QRect cell = grid->visualRect(grid->gridModel()->index(0, 0));
        // The cell's top-left pixel is taken as its background; the tick box is every column that
        // holds any other colour.
        const QRgb background = shown.pixel(cell.topLeft());
        int left = -1;
        int right = -1;
        // Scans column by column and stops down each column at the first pixel that differs; left
        // is the first such column and right the last. For a cell spanning x 0 to 19 with a box
        // drawn at 3 to 15, left is 3 and right is 15.
        for (int x = cell.left(); x <= cell.right(); ++x) {
            for (int y = cell.top(); y <= cell.bottom(); ++y) {
                if (shown.pixel(x, y) == background) continue;
                if (left < 0) left = x;
                right = x;
                break;
            }
        }
        // left stays -1 when every pixel matches the corner, meaning nothing was drawn.
        QVERIFY2(left >= 0, "the tick box is drawn");
        // A gap on both sides, so that neither edge merges with a border.
        QVERIFY2(left > cell.left() && right < cell.right(),
                 qPrintable(QStringLiteral("box %1..%2 in cell %3..%4")
                                .arg(left)
                                .arg(right)
                                .arg(cell.left())
                                .arg(cell.right())));
    }

private:
    std::unique_ptr<test::AppFixture> app;
    std::unique_ptr<MainWindow> window;
};

QTEST_MAIN(TestSkin)
#include "tst_skin.moc"
