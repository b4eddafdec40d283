// The batch window: its field list, the panel each field shows, and "确定"
// writing the panel's edit into the ticked products.

#include "backoffice/picturestore.h"
#include "batch/gui/batchpanels.h"
#include "batch/gui/batchwindow.h"
#include "editor/gui/attr7.h"
#include "editor/gui/fieldcontrol.h"
#include "productlist/gridfixture.h"
#include "storage/queries.h"
#include "support/picturesamples.h"
#include "support/screenshot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

using namespace velmora;
using namespace velmora::test;
using namespace Qt::StringLiterals;

namespace {

// Only loadData does anything. It counts calls so a test can check that pressing the OK button
// reloaded the grid exactly once.
struct CountingGrid final : GridHooks {
    int loaded = 0;
    void clearFilter() override {}
    void refreshBasedic() override {}
    void loadData() override { ++loaded; }
};

} // namespace

// init builds a fresh fixture for every test function and cleanup destroys it, so no products or
// ticks carry over between tests.
class TestBatchWindow : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<GridFixture> fx;
    // The session stores pointers to grid and progress. Both live in the test object, which
    // outlives every fixture.
    CountingGrid grid;
    RecordingProgress progress;

    // curtitle must be set before load, since listsTheFieldsAndSelectsTheTitle shows that the
    // title given here decides selectedField. The window is shown so that the isVisible checks on
    // panels mean anything, because widgets of an unshown window report false.
    std::unique_ptr<BatchWindow> openWindow(const QString& title) {
        auto window = std::make_unique<BatchWindow>(fx->session);
        window->curtitle = title;
        window->load();
        window->show();
        return window;
    }
    // The tick set is replaced rather than extended, so each call leaves exactly the given ids
    // ticked, keyed by their decimal text with value "1".
    void tick(const QList<qint64>& ids) {
        fx->session.selIdDic.clear();
        for (qint64 id : ids)
            fx->session.selIdDic.set(QString::number(id), u"1"_s);
    }
    // Reads the row from the database on every call, so it sees what the OK button wrote.
    QString column(qint64 id, const QString& name) {
        RecordSet rs = productById(fx->session.prodConn, id);
        return rs.text(name);
    }

private Q_SLOTS:
    // Assigning a fresh CountingGrid resets loaded to 0. QVERIFY stops the test function if the
    // fixture could not be prepared.
    void init() {
        fx = std::make_unique<GridFixture>();
        QVERIFY(fx->ready);
        grid = CountingGrid();
        fx->session.grid = &grid;
        fx->session.progress = &progress;
    }
    void cleanup() { fx.reset(); }

    void listsTheFieldsAndSelectsTheTitle() {
        const auto window = openWindow(u"每包数量"_s);
        QCOMPARE(window->windowTitle(), u"批量修改"_s);
        const List fields = fx->session.settingsDoc.value(u"f"_s).toList();
        // The tree holds one top-level item for each entry in the settings "f" list, and the first
        // of them is the product title field.
        QCOMPARE(window->fieldTree()->topLevelItemCount(), int(fields.count()));
        QCOMPARE(window->fieldTree()->topLevelItem(0)->text(0), u"产品标题"_s);
        QCOMPARE(window->selectedField(), u"lotnum"_s);
        QCOMPARE(window->okButton()->text(), u"确定"_s);
        QCOMPARE(window->findChild<QPushButton*>(u"PushButton1"_s)->text(), u"关闭"_s);
        test::saveScreenshot(window.get(), u"batch-number"_s);
    }

    // "combo3+attr7" names a field that shows the drop-down and the attribute panel together.
    void panelOfEachField_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("panel");
        QTest::newRow("text") << u"产品标题"_s << u"editText"_s;
        QTest::newRow("whole number") << u"每包数量"_s << u"editdigi"_s;
        QTest::newRow("price tiers") << u"单价"_s << u"editdigi"_s;
        QTest::newRow("shipping days") << u"发货期"_s << u"editdigi"_s;
        QTest::newRow("drop-down") << u"计量单位"_s << u"combo3"_s;
        QTest::newRow("product group") << u"产品组"_s << u"combo3"_s;
        QTest::newRow("freight template") << u"运费模板"_s << u"combo3"_s;
        QTest::newRow("pictures") << u"产品图片"_s << u"editpic"_s;
        QTest::newRow("category") << u"产品类目"_s << u"cate6"_s;
        QTest::newRow("attributes") << u"产品属性"_s << u"combo3+attr7"_s;
    }
    void panelOfEachField() {
        QFETCH(QString, title);
        QFETCH(QString, panel);
        const auto window = openWindow(title);
        const QStringList panels{u"editText"_s, u"editdigi"_s, u"editpic"_s};
        QStringList visible;
        // Collects the objectName of each visible panel, so the panels' object names must match
        // the names used in the data rows.
        for (QWidget* w : {static_cast<QWidget*>(window->textPanel()), static_cast<QWidget*>(window->numberPanel()),
                           static_cast<QWidget*>(window->picturePanel())}) {
            if (w->isVisible()) visible.append(w->objectName());
        }
        // The list, category, drop-down and attribute controls are named here by hand. The
        // drop-down and attribute controls are joined with '+' so one row can expect both.
        if (window->listControl()->isVisible()) visible.append(u"list2"_s);
        if (window->categoryControl()->isVisible()) visible.append(u"cate6"_s);
        QStringList controls;
        if (window->comboControl()->isVisible()) controls.append(u"combo3"_s);
        if (window->attributeControl()->isVisible()) controls.append(u"attr7"_s);
        if (!controls.isEmpty()) visible.append(controls.join(u'+'));
        // Comparing with a one-item list means exactly the expected panel is visible; any extra
        // visible one fails.
        QCOMPARE(visible, QStringList{panel});
    }

    // "确定" takes the products ticked when it is pressed, and the grid is
    // redrawn though the upload is declined.
    void textEditOfTickedProducts() {
        const QList<qint64> ids = fx->addProducts(u"shoe"_s, 3);
        const auto window = openWindow(u"产品标题"_s);
        // Ticking after the window opens shows that the tick set is read when the button is
        // pressed. For "shoe 1", SHOE is replaced by boot and "New " is put in front, giving "New
        // boot 1". Unticked "shoe 2" is left alone.
        tick({ids[0], ids[2]});
        QTest::keyClicks(window->textPanel()->startBox(), u"New "_s);
        QTest::keyClicks(window->textPanel()->findBox(), u"SHOE"_s);
        QTest::keyClicks(window->textPanel()->replaceBox(), u"boot"_s);
        // The queued No answers the upload question that follows the success message.
        fx->ui.answers.enqueue(Interaction::Answer::No);
        QTest::mouseClick(window->okButton(), Qt::LeftButton);
        QCOMPARE(fx->ui.shown, QStringList{u"产品标题批量修改成功！\r\n\r\n请重新上传这些产品才能同步更新到后台。"
                                           "\r\n\r\n是否现在上传？"_s});
        QCOMPARE(column(ids[0], u"name1"_s), u"New boot 1"_s);
        QCOMPARE(column(ids[1], u"name1"_s), u"shoe 2"_s);
        QCOMPARE(column(ids[2], u"name1"_s), u"New boot 3"_s);
        // One reload despite the No answer: redrawing the grid does not wait for an upload.
        QCOMPARE(grid.loaded, 1);
        // The window stays for the next edit, with the boxes as they were.
        QVERIFY(window->isVisible());
        QCOMPARE(window->textPanel()->startBox()->text(), u"New "_s);
    }

    void numberPanelReadsItsMethod() {
        const QList<qint64> ids = fx->addProducts(u"box"_s, 1, Dict{{u"weight"_s, u"2"_s}});
        const auto window = openWindow(u"包装后重量"_s);
        tick(ids);
        // The method is chosen by its visible text, and currentEdit maps it to "*". With weight 2
        // and operand 1.5 the stored weight becomes 3.
        window->numberPanel()->methodBox()->setCurrentText(u"乘"_s);
        QTest::keyClicks(window->numberPanel()->operandBox(), u"1.5"_s);
        QCOMPARE(window->currentEdit().number.meth, u"*"_s);
        QTest::mouseClick(window->okButton(), Qt::LeftButton);
        QCOMPARE(column(ids[0], u"weight"_s), u"3"_s);
    }

    // The drop-down picks a category; the attributes filled in the panel
    // are merged into every ticked product, whatever its category.
    void attributesOfAChosenCategory() {
        // Both products have category 5 and an existing attribute s1, which must survive the
        // merge.
        const QList<qint64> ids =
            fx->addProducts(u"dress"_s, 2, Dict{{u"cate"_s, u"5"_s}, {u"attr"_s, u"{\"s1\":\"keep\"}"_s}});
        fx->session.cateCache = Dict{{u"300001001"_s, u"Dresses"_s}};
        const auto window = openWindow(u"产品属性"_s);
        tick(ids);
        // setValue alone is followed by a hand-emitted valueChange with "cate" as its field. That
        // signal is what makes the attribute panel load category 300001001, as the s2 check below
        // confirms.
        window->comboControl()->setValue(u"300001001"_s);
        Q_EMIT window->comboControl()->valueChange(u"300001001"_s, u"cate"_s);
        auto* panel = qobject_cast<Attr7*>(window->attributeControl());
        QVERIFY(panel);
        QVERIFY(panel->dd().contains(u"s2"_s));
        // false keeps the panel from checking its fields while the value is written.
        panel->setValue(Dict{{u"s2"_s, u"Acme"_s}}, false);
        // The panel fits the window: nothing to scroll sideways to.
        const auto* scroll = window->findChild<QScrollArea*>(u"scrollpanel"_s);
        QVERIFY(panel->geometry().right() < scroll->viewport()->width());
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());
        // A list of several values ticks what is chosen.
        QListWidget* several = nullptr;
        // Takes the last list in multi-selection mode, which is the one holding several values.
        for (auto* list : panel->findChildren<QListWidget*>()) {
            if (list->selectionMode() == QAbstractItemView::MultiSelection) several = list;
        }
        QVERIFY(several && several->count() > 1);
        QListWidgetItem* first = several->item(0);
        QVERIFY(first->flags().testFlag(Qt::ItemIsUserCheckable));
        // Checking an item selects it, and deselecting it unchecks it again, so the check state
        // and the selection follow each other both ways.
        first->setCheckState(Qt::Checked);
        QVERIFY(first->isSelected());
        first->setSelected(false);
        QCOMPARE(first->checkState(), Qt::Unchecked);
        test::saveScreenshot(window.get(), u"batch-attributes"_s);
        fx->ui.answers.enqueue(Interaction::Answer::No);
        QTest::mouseClick(window->okButton(), Qt::LeftButton);
        // s1 is kept and s2 is added in every ticked product, although their category 5 differs
        // from the one chosen.
        for (qint64 id : ids) {
            const Dict attributes = json::parseDict(column(id, u"attr"_s));
            QCOMPARE(attributes.text(u"s1"_s), u"keep"_s);
            QCOMPARE(attributes.text(u"s2"_s), u"Acme"_s);
        }
    }

    void choosingAnotherFieldEmptiesThePanels() {
        const auto window = openWindow(u"产品标题"_s);
        QTest::keyClicks(window->textPanel()->endBox(), u"!"_s);
        // Choosing the second field selects k1 and empties the text typed into the end box.
        window->fieldTree()->setCurrentItem(window->fieldTree()->topLevelItem(1));
        QCOMPARE(window->selectedField(), u"k1"_s);
        QVERIFY(window->textPanel()->endBox()->text().isEmpty());
    }

    void picturesOnlyOpenTheFolder() {
        const QList<qint64> ids = fx->addProducts(u"pic"_s, 1, Dict{{u"uploadstatus"_s, u"0"_s}});
        const auto window = openWindow(u"产品图片"_s);
        tick(ids);
        // With the picture field, the OK button shows nothing and leaves uploadstatus at 0.
        QTest::mouseClick(window->okButton(), Qt::LeftButton);
        QVERIFY(fx->ui.shown.isEmpty());
        QCOMPARE(column(ids[0], u"uploadstatus"_s), u"0"_s);
        QTest::mouseClick(window->picturePanel()->findChild<QPushButton*>(u"openfolder"_s), Qt::LeftButton);
        QCOMPARE(fx->ui.opened, QStringList{pictureFolder(fx->session.programFolder, u"test"_s)});
    }

    // The picture panel previews the first ticked product's first picture,
    // fits the ticked products' pictures with the limits and the watermark
    // entered (a second run moves the watermark, never adds one), and
    // "撤销" goes back run by run to the originals.
    void picturePanelFitsAndUndoes() {
        const QString folder = pictureFolder(fx->session.programFolder, u"test"_s);
        QDir().mkpath(folder);
        const QByteArray board = test::testData(u"pictures/circuit-board.jpg"_s);
        const auto bytesOf = [&](const QString& name) {
            QFile file(folder + name);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        {
            // Puts the sample JPEG into the picture folder and saves a solid green 40×40 mark, so
            // the mark's pixels are easy to tell from the photo.
            QFile file(folder + u"b0a2d000.jpg"_s);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(board);
            QImage mark(40, 40, QImage::Format_ARGB32);
            mark.fill(QColor(0, 160, 0));
            QVERIFY(mark.save(fx->dir.filePath(u"shop-logo.png"_s)));
        }
        // The pic column holds a JSON list of file names in the picture folder.
        const QList<qint64> ids = fx->addProducts(u"pic"_s, 1, Dict{{u"pic"_s, uR"(["b0a2d000.jpg"])"_s}});
        const auto window = openWindow(u"产品图片"_s);
        tick(ids);
        PicturePanel* panel = window->picturePanel();
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->findChild<QSpinBox*>(u"pickb"_s)->value(), 200); // from the picsize setting
        panel->findChild<QSpinBox*>(u"picside"_s)->setValue(500);
        panel->findChild<QComboBox*>(u"watermarkcorner"_s)->setCurrentIndex(0); // 左上角
        // Full opacity keeps the mark pure green, so the colour checks below only need to allow
        // for JPEG error.
        panel->findChild<QSpinBox*>(u"watermarkopacity"_s)->setValue(100);
        // The queued file path answers the file dialog that the choose button opens. Choosing a
        // file also ticks the watermark box.
        fx->ui.fileAnswers.enqueue(fx->dir.filePath(u"shop-logo.png"_s));
        QTest::mouseClick(panel->findChild<QPushButton*>(u"choosewatermark"_s), Qt::LeftButton);
        QVERIFY(panel->findChild<QCheckBox*>(u"watermark"_s)->isChecked());
        QCOMPARE(panel->watermarkFile(), fx->dir.filePath(u"shop-logo.png"_s));

        QTest::mouseClick(panel->findChild<QPushButton*>(u"previewpicture"_s), Qt::LeftButton);
        const auto* before = panel->findChild<QLabel*>(u"previewbefore"_s);
        const auto* after = panel->findChild<QLabel*>(u"previewafter"_s);
        QVERIFY(before->isVisible() && after->isVisible());
        QVERIFY(!before->pixmap().isNull() && !after->pixmap().isNull());
        QCOMPARE(panel->findChild<QLabel*>(u"previewbeforetext"_s)->text(), u"处理前：720×477，253KB"_s);
        // A 500 side on a 720×477 picture scales the height to 477 × 500 / 720 = 331.25, which
        // shows as 331.
        QVERIFY(panel->findChild<QLabel*>(u"previewaftertext"_s)->text().startsWith(u"处理后：500×331，"_s));
        // width/50 and height/33 are the preview's scaled equivalent of about 10 pixels at
        // 500×331. The point therefore lands just inside the mark in the top-left corner, whatever
        // size the preview is drawn at.
        const QColor shownCorner = after->pixmap().toImage().pixelColor(after->pixmap().width() / 50 + 2,
                                                                        after->pixmap().height() / 33 + 2);
        // The thresholds accept JPEG's colour error around pure green (0,160,0) while rejecting
        // the photo's own colours.
        QVERIFY2(shownCorner.green() > 130 && shownCorner.red() < 40, qPrintable(shownCorner.name()));
        QCOMPARE(bytesOf(u"b0a2d000.jpg"_s), board); // a preview writes nothing
        test::saveScreenshot(window.get(), u"picture-tools"_s);

        QTest::mouseClick(panel->findChild<QPushButton*>(u"fitpictures"_s), Qt::LeftButton);
        // The summary counts one picture compressed and none skipped or failed.
        QCOMPARE(fx->ui.shown.constLast(), u"图片处理完成！压缩1张，无需处理0张，无法处理0张。"_s);
        const QImage fitted = test::decoded(bytesOf(u"b0a2d000.jpg"_s));
        QCOMPARE(fitted.size(), QSize(500, 331));
        // 10 + 20 is where the test expects the middle of the 40-pixel mark, in from the top-left
        // corner.
        const QColor corner = fitted.pixelColor(10 + 20, 10 + 20);
        QVERIFY2(corner.green() > 130 && corner.red() < 40, qPrintable(corner.name()));

        // Index 3 puts the mark in the bottom-right corner for a second run on the already fitted
        // file.
        panel->findChild<QComboBox*>(u"watermarkcorner"_s)->setCurrentIndex(3); // 右下角
        QTest::mouseClick(panel->findChild<QPushButton*>(u"fitpictures"_s), Qt::LeftButton);
        const QImage moved = test::decoded(bytesOf(u"b0a2d000.jpg"_s));
        const QColor left = moved.pixelColor(10 + 20, 10 + 20);
        // The top-left spot must no longer be green, so the second run leaves no mark from the
        // first.
        QVERIFY2(left.green() < 130 || left.red() > 40, qPrintable(left.name()));
        const QColor right = moved.pixelColor(500 - 10 - 20, 331 - 10 - 20);
        QVERIFY2(right.green() > 130 && right.red() < 40, qPrintable(right.name()));

        fx->ui.shown.clear();
        // Two runs allow two undos, each asking first and then reporting. The third press finds
        // nothing left and shows only its notice.
        QTest::mouseClick(panel->findChild<QPushButton*>(u"undopictures"_s), Qt::LeftButton);
        QTest::mouseClick(panel->findChild<QPushButton*>(u"undopictures"_s), Qt::LeftButton);
        QTest::mouseClick(panel->findChild<QPushButton*>(u"undopictures"_s), Qt::LeftButton);
        QCOMPARE(fx->ui.shown,
                 (QStringList{
                     u"确定要撤销最近一次图片处理，把1张图片恢复到处理前吗？"_s,
                     u"已撤销最近一次图片处理，恢复了1张图片。还可以再撤销1次。"_s,
                     u"确定要撤销最近一次图片处理，把1张图片恢复到处理前吗？"_s,
                     u"已撤销最近一次图片处理，恢复了1张图片。图片已恢复为原图，没有更早的处理可以撤销。"_s,
                     u"没有可以撤销的图片处理。"_s}));
        // After both undos the file is byte for byte the sample written at the start.
        QCOMPARE(bytesOf(u"b0a2d000.jpg"_s), board);
    }
};

QTEST_MAIN(TestBatchWindow)
#include "tst_batchwindow.moc"
