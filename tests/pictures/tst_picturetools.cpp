// The pictures of ticked products fitted in the account's picture folder:
// limits met, names that change and the products that follow them, files
// other products name left alone, broken files skipped, the run stopped, a
// full disk, runs that start from the originals and are undone one by one
// back to them byte for byte, and uploaded products marked changed.

#include "backoffice/picturestore.h"
#include "pictures/picturejobs.h"
#include "pictures/picturepreview.h"
#include "pictures/picturetools.h"
#include "productlist/gridfixture.h"
#include "startup/command.h"
#include "storage/queries.h"
#include "support/picturesamples.h"
#include "support/smalldisk.h"

#include <QDir>
#include <QTest>

using namespace velmora;
using namespace Qt::StringLiterals;

namespace {

// Stops the run after a number of finished pictures, as the person would.
class StoppingProgress : public test::RecordingProgress {
public:
    // The count of finished pictures after which the run is asked to stop.
    // stoppedRunKeepsWhatItDid passes 2.
    explicit StoppingProgress(int after) : after_(after) {}
    // Calls the base class first, so that current already includes this step. Then it clears
    // running once current reaches after_. The tool has to notice the cleared flag and report
    // result.stopped.
    void stepProgress(double seconds) override {
        RecordingProgress::stepProgress(seconds);
        if (current >= after_) running = false;
    }

private:
    int after_;
};

} // namespace

// Each test gets a fresh GridFixture from init(), and cleanup() drops it, so files and product
// rows never carry over between tests. The helpers write and read files in the picture folder of
// account "test" and build a CommandContext for every fit or undo.
class TestPictureTools : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::GridFixture> fx;
    // The default progress for fit() and undo(). fitsAndUndoes reads its title and step count
    // after a run.
    test::RecordingProgress progress;
    NoGrid grid;

    // File names are appended straight to this path in put(), bytesOf() and the QFile::exists
    // checks, so those paths rely on it ending with a separator.
    QString folder() const { return pictureFolder(fx->session.programFolder, u"test"_s); }
    // Writes the whole byte array. The test fails if the file cannot be opened or the write comes
    // up short.
    void put(const QString& name, const QByteArray& bytes) {
        QFile file(folder() + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    // Returns an empty array when the file cannot be opened. A missing file therefore compares
    // unequal to any non-empty original and fails the non-empty checks.
    QByteArray bytesOf(const QString& name) const {
        QFile file(folder() + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // A half-transparent 60 px green PNG applied at opacity 0.5, with every other option at its
    // default. Tests compare a run's output with fitPicture(original, greenMark()) to show which
    // source the run started from.
    static FitOptions greenMark() {
        QImage mark(60, 60, QImage::Format_ARGB32);
        mark.fill(QColor(0, 160, 0, 160));
        FitOptions options;
        options.watermark.image = test::encoded(mark, "png");
        options.watermark.opacity = 0.5;
        return options;
    }
    // Writes uploadstatus directly. The data rows use "1", "2" and "3" as the states.
    void setStatus(qint64 id, const QString& status) {
        QVERIFY(fx->session.prodConn.exec(u"update prod set uploadstatus=? where id=?"_s, {status, id}));
    }
    // The column name is joined into the query text, and only the id is bound. Returns that
    // column's text for the product.
    QString column(qint64 id, const QString& name) {
        return fx->session.prodConn.query(u"select "_s + name + u" from prod where id=?"_s, {id}).text(name);
    }
    // Adds one product with the given picture list (a JSON array of names) and description, and
    // returns its id.
    qint64 product(const QString& title, const QString& pic, const QString& des = QString()) {
        return fx->addProducts(title, 1, Dict{{u"pic"_s, pic}, {u"des"_s, des}}).constFirst();
    }
    // Without run, the shared progress is used. A fresh context is built on every call, so each
    // fit is a separate run with its own undo entry.
    PictureToolResult fit(const QList<qint64>& ids, const FitOptions& options = FitOptions(),
                          Progress* run = nullptr) {
        CommandContext cx{fx->session, fx->ui, run ? *run : progress, grid};
        return fitProductPictures(cx, ids, options);
    }
    // Undo asks for confirmation through fx->ui. undoAnsweredNoChangesNothing shows that an empty
    // answer queue lets it go ahead.
    PictureUndoResult undo() {
        CommandContext cx{fx->session, fx->ui, progress, grid};
        return undoPictureFit(cx);
    }

private Q_SLOTS:
    // The picture folder is created here because tests put files into it before any product
    // exists.
    void init() {
        fx = std::make_unique<test::GridFixture>();
        QVERIFY(fx->ready);
        QDir().mkpath(folder());
    }
    void cleanup() { fx.reset(); }

    // The four files cover three cases. Two exceed the limits: a 6000×4000 JPEG and a transparent
    // PNG. One is within them (saturn). The fourth is the other sample.
    void fitsAndUndoes() {
        const QByteArray board = test::testData(u"pictures/circuit-board.jpg"_s);
        const QByteArray saturn = test::testData(u"pictures/saturn-v.jpg"_s);
        const QByteArray huge = test::encoded(test::noisyGradient(6000, 4000), "jpeg", 90);
        const QByteArray png = test::halfTransparentPng(1600, 1200);
        put(u"a1b2c3d4.jpg"_s, board);
        put(u"e5f6a7b8.jpg"_s, saturn);
        put(u"c0ffee01.jpg"_s, huge);
        put(u"0badf00d.png"_s, png);
        const qint64 a = product(u"Board"_s, uR"(["a1b2c3d4.jpg","e5f6a7b8.jpg"])"_s);
        const qint64 b = product(u"Big"_s, uR"(["c0ffee01.jpg","0badf00d.png"])"_s);
        // Ticked as well, naming the PNG in its list and description.
        const qint64 c = product(u"Other"_s, uR"(["0badf00d.png"])"_s, u"<p><img src=\"0badf00d.png\"></p>"_s);

        // The three products name five entries, but 0badf00d.png appears in both b and c. That
        // makes 4 distinct pictures and 4 progress steps: 3 fitted, 1 unchanged, 1 renamed.
        const PictureToolResult result = fit({a, b, c});
        QVERIFY(result.applied);
        QCOMPARE(result.pictures, 4);
        QCOMPARE(result.fitted, 3);
        QCOMPARE(result.unchanged, 1);
        QCOMPARE(result.renamed, 1);
        QVERIFY(result.broken.isEmpty());
        // The counts in the message match fitted, unchanged and broken (3, 1, 0).
        QCOMPARE(fx->ui.shown.constLast(), u"图片处理完成！压缩3张，无需处理1张，无法处理0张。"_s);
        QCOMPARE(progress.title, u"正在处理图片，请稍候…"_s);
        QCOMPARE(progress.current, 4);

        // Every fitted file must be at most 200 KB and at most 1000 px on its longest side.
        for (const QString& name : {u"a1b2c3d4.jpg"_s, u"c0ffee01.jpg"_s, u"0badf00d.jpg"_s}) {
            const QByteArray out = bytesOf(name);
            QVERIFY2(!out.isEmpty() && out.size() <= 200 * 1024, qPrintable(name));
            const QImage image = test::decoded(out);
            QVERIFY(std::max(image.width(), image.height()) <= 1000);
        }
        // 6000×4000 scaled by 1000/6000 gives a height of 666.67, and the expected size truncates
        // it to 666.
        QCOMPARE(test::decoded(bytesOf(u"c0ffee01.jpg"_s)).size(), QSize(1000, 666));
        // The 1600×1200 PNG becomes a 1000×750 JPEG under the .jpg name, and the .png file is
        // removed.
        QCOMPARE(test::decoded(bytesOf(u"0badf00d.jpg"_s)).size(), QSize(1000, 750));
        QCOMPARE(bytesOf(u"e5f6a7b8.jpg"_s), saturn); // within the limits: untouched
        QVERIFY(!QFile::exists(folder() + u"0badf00d.png"_s));
        // c was ticked too, so its list and its description follow the rename as well as b's list.
        QCOMPARE(column(b, u"pic"_s), uR"(["c0ffee01.jpg","0badf00d.jpg"])"_s);
        QCOMPARE(column(c, u"pic"_s), uR"(["0badf00d.jpg"])"_s);
        QCOMPARE(column(c, u"des"_s), u"<p><img src=\"0badf00d.jpg\"></p>"_s);

        fx->ui.shown.clear();
        // Three pictures are restored, not four, because the unchanged saturn was never replaced.
        // The UI shows the confirmation question first and then the result.
        const PictureUndoResult undone = undo();
        QVERIFY(undone.applied);
        QCOMPARE(undone.restored, 3);
        QCOMPARE(
            fx->ui.shown,
            (QStringList{
                u"确定要撤销最近一次图片处理，把3张图片恢复到处理前吗？"_s,
                u"已撤销最近一次图片处理，恢复了3张图片。图片已恢复为原图，没有更早的处理可以撤销。"_s}));
        // Byte equality shows the originals were kept as they were, not re-encoded.
        QCOMPARE(bytesOf(u"a1b2c3d4.jpg"_s), board);
        QCOMPARE(bytesOf(u"c0ffee01.jpg"_s), huge);
        QCOMPARE(bytesOf(u"0badf00d.png"_s), png);
        QCOMPARE(bytesOf(u"e5f6a7b8.jpg"_s), saturn);
        // Undo removes the renamed JPEG and points the lists and description back at the .png.
        QVERIFY(!QFile::exists(folder() + u"0badf00d.jpg"_s));
        QCOMPARE(column(b, u"pic"_s), uR"(["c0ffee01.jpg","0badf00d.png"])"_s);
        QCOMPARE(column(c, u"des"_s), u"<p><img src=\"0badf00d.png\"></p>"_s);

        // Done once.
        fx->ui.shown.clear();
        // Only one run was made, so a second undo finds nothing and shows only its notice.
        QVERIFY(!undo().applied);
        QCOMPARE(fx->ui.shown, QStringList{u"没有可以撤销的图片处理。"_s});
    }

    // Answering No leaves the fitted bytes in place and the run still undoable. The second undo
    // has no queued answer and goes through.
    void undoAnsweredNoChangesNothing() {
        const QByteArray board = test::testData(u"pictures/circuit-board.jpg"_s);
        put(u"a1b2c3d4.jpg"_s, board);
        const qint64 a = product(u"Board"_s, uR"(["a1b2c3d4.jpg"])"_s);
        QCOMPARE(fit({a}).fitted, 1);
        const QByteArray fitted = bytesOf(u"a1b2c3d4.jpg"_s);
        fx->ui.answers.enqueue(Interaction::Answer::No);
        QVERIFY(!undo().applied);
        QCOMPARE(bytesOf(u"a1b2c3d4.jpg"_s), fitted);
        QVERIFY(undo().applied);
        QCOMPARE(bytesOf(u"a1b2c3d4.jpg"_s), board);
    }

    // A run that replaces nothing leaves the run before it to undo.
    void runWithNothingToDoKeepsTheLastUndo() {
        const QByteArray board = test::testData(u"pictures/circuit-board.jpg"_s);
        put(u"a1b2c3d4.jpg"_s, board);
        const qint64 a = product(u"Board"_s, uR"(["a1b2c3d4.jpg"])"_s);
        QCOMPARE(fit({a}).fitted, 1);
        const PictureToolResult again = fit({a});
        QCOMPARE(again.fitted, 0);
        QCOMPARE(again.unchanged, 1);
        QCOMPARE(undo().restored, 1);
        QCOMPARE(bytesOf(u"a1b2c3d4.jpg"_s), board);
    }

    void brokenAndMissingAreReportedAndSkipped() {
        const QByteArray broken = test::brokenJpeg(300 * 1024);
        const QByteArray board = test::testData(u"pictures/circuit-board.jpg"_s);
        put(u"deadbeef.jpg"_s, broken);
        put(u"a1b2c3d4.jpg"_s, board);
        // The report lists missing.jpg before deadbeef.jpg, though the product lists them the
        // other way round. The order follows the tool's checks, not the list.
        const qint64 a = product(u"Broken"_s, uR"(["deadbeef.jpg","missing.jpg","a1b2c3d4.jpg"])"_s);
        const PictureToolResult result = fit({a});
        QVERIFY(result.applied);
        QCOMPARE(result.fitted, 1);
        QCOMPARE(result.broken, (QStringList{u"missing.jpg：图片文件不存在"_s, u"deadbeef.jpg：图片无法读取"_s}));
        QCOMPARE(fx->ui.shown.constLast(), u"图片处理完成！压缩1张，无需处理0张，无法处理2张。\r\n\r\n无法处理的图片：\r\n"
                                           "missing.jpg：图片文件不存在\r\ndeadbeef.jpg：图片无法读取"_s);
        // A file that cannot be read is reported and left byte for byte as it was.
        QCOMPARE(bytesOf(u"deadbeef.jpg"_s), broken);
        QVERIFY(bytesOf(u"a1b2c3d4.jpg"_s).size() <= 200 * 1024);
    }

    // With no ids, no run is made and the UI shows only the prompt to pick products.
    void nothingTicked() {
        const PictureToolResult result = fit({});
        QVERIFY(!result.applied);
        QCOMPARE(fx->ui.shown, QStringList{u"请选择要处理图片的产品"_s});
    }

    // Square and watermark options change even a picture within the limits, so saturn counts as
    // fitted here. fitsAndUndoes leaves it untouched.
    void watermarkAndSquareOnEveryPicture() {
        put(u"e5f6a7b8.jpg"_s, test::testData(u"pictures/saturn-v.jpg"_s));
        const qint64 a = product(u"Saturn"_s, uR"(["e5f6a7b8.jpg"])"_s);
        QImage mark(60, 60, QImage::Format_ARGB32);
        mark.fill(QColor(0, 160, 0));
        FitOptions options;
        options.square = true;
        options.watermark.image = test::encoded(mark, "png");
        options.watermark.opacity = 1.0;
        options.watermark.corner = Corner::BottomRight;
        QCOMPARE(fit({a}, options).fitted, 1);
        const QImage out = test::decoded(bytesOf(u"e5f6a7b8.jpg"_s));
        // With square set, the output is 480×480.
        QCOMPARE(out.size(), QSize(480, 480));
        // Samples (440, 440): the centre of a 60 px mark set 10 px in from the bottom-right
        // corner.
        const QColor inMark = out.pixelColor(480 - 10 - 30, 480 - 10 - 30);
        // The bounds leave room for JPEG error around the opaque (0, 160, 0) mark.
        QVERIFY2(inMark.green() > 130 && inMark.red() < 40, qPrintable(inMark.name()));
    }

    // Stopped after two pictures: those not started stay as they were, the
    // fitted ones can be undone.
    void stoppedRunKeepsWhatItDid() {
        QList<QByteArray> originals;
        QStringList names;
        for (int i = 0; i < 16; ++i) {
            names.append(u"pic%1.jpg"_s.arg(i));
            originals.append(test::encoded(test::noisyGradient(1600, 1600, quint32(i + 1)), "jpeg", 90));
            put(names.last(), originals.last());
        }
        const qint64 a = product(u"Many"_s, u"[\""_s + names.join(u"\",\""_s) + u"\"]"_s);
        StoppingProgress stopping(2);
        const PictureToolResult result = fit({a}, FitOptions(), &stopping);
        QVERIFY(result.stopped);
        // The test accepts more than two fitted pictures, allowing for any already under way when
        // the stop was seen.
        QVERIFY(result.fitted >= 2);
        QVERIFY2(result.notRun > 0, qPrintable(QString::number(result.fitted)));
        // None is unchanged, since all exceed the limit, so every picture is either fitted or not
        // run.
        QCOMPARE(result.fitted + result.notRun, 16);
        QVERIFY(fx->ui.shown.constLast().contains(u"\r\n已停止，"_s + QString::number(result.notRun) +
                                                  u"张图片未处理。"_s));
        // The number of files still equal to their originals must equal notRun. Stopping must not
        // touch pictures that were not started.
        int untouched = 0;
        for (int i = 0; i < 16; ++i)
            untouched += bytesOf(names[i]) == originals[i];
        QCOMPARE(untouched, result.notRun);
        // Undo restores exactly the fitted ones, and afterwards all 16 files match their
        // originals.
        QCOMPARE(undo().restored, result.fitted);
        for (int i = 0; i < 16; ++i)
            QCOMPARE(bytesOf(names[i]), originals[i]);
    }

    // Fit, then watermark: the watermark run starts from the original (one
    // watermark, not one on the fitted copy), and two undos give back the
    // originals byte for byte under their names, then there is nothing left.
    void runsStartFromOriginalsAndUndoOneByOne_data() {
        // name is the file as put, and fittedName is the file a run leaves, which differs only for
        // the PNG. original holds the bytes placed first.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("fittedName");
        QTest::addColumn<QByteArray>("original");
        QTest::newRow("2400 px JPEG") << u"c0ffee01.jpg"_s << u"c0ffee01.jpg"_s
                                      << test::encoded(test::noisyGradient(2400, 1800), "jpeg", 92);
        QTest::newRow("PNG") << u"0badf00d.png"_s << u"0badf00d.jpg"_s
                             << test::halfTransparentPng(1600, 1200);
        QTest::newRow("JPEG within the limits")
            << u"e5f6a7b8.jpg"_s << u"e5f6a7b8.jpg"_s << test::testData(u"pictures/saturn-v.jpg"_s);
    }
    void runsStartFromOriginalsAndUndoOneByOne() {
        QFETCH(QString, name);
        QFETCH(QString, fittedName);
        QFETCH(QByteArray, original);
        put(name, original);
        const qint64 a = product(u"Pictured"_s, u"[\""_s + name + u"\"]"_s);
        FitOptions smaller;
        smaller.longestSide = 800;
        // fits is false when the 800 px run left the picture as it was. Only one run is then left
        // to undo.
        const bool fits = fit({a}, smaller).fitted == 1;
        const QByteArray firstRun = bytesOf(fittedName);

        const FitOptions marked = greenMark();
        QCOMPARE(fit({a}, marked).fitted, 1);
        QCOMPARE(column(a, u"pic"_s), u"[\""_s + fittedName + u"\"]"_s);
        // once is what a single watermark applied to the original looks like. The second run's
        // output must decode to it.
        const QImage once = test::decoded(fitPicture(original, marked).jpeg);
        QCOMPARE(test::decoded(bytesOf(fittedName)), once);
        // When the first run changed the file, watermarking its output must give something else.
        // This proves the second run started from the original.
        if (fits) QVERIFY(test::decoded(fitPicture(firstRun, marked).jpeg) != once);

        fx->ui.shown.clear();
        QVERIFY(undo().applied);
        // The first undo gives back the first run's bytes when that run did something, otherwise
        // the original. The message ending differs in the same way.
        QCOMPARE(bytesOf(fittedName), fits ? firstRun : original);
        QVERIFY(fx->ui.shown.constLast().endsWith(fits ? u"还可以再撤销1次。"_s
                                                       : u"图片已恢复为原图，没有更早的处理可以撤销。"_s));
        // A second undo is needed only when both runs changed the file.
        if (fits) QVERIFY(undo().applied);
        QCOMPARE(bytesOf(name), original);
        QCOMPARE(column(a, u"pic"_s), u"[\""_s + name + u"\"]"_s);
        // For the PNG, undo deletes the .jpg and the list names the .png again.
        if (name != fittedName) QVERIFY(!QFile::exists(folder() + fittedName));
        QCOMPARE(fx->ui.shown.constLast(),
                 u"已撤销最近一次图片处理，恢复了1张图片。图片已恢复为原图，没有更早的处理可以撤销。"_s);

        fx->ui.shown.clear();
        QVERIFY(!undo().applied);
        QCOMPARE(fx->ui.shown, QStringList{u"没有可以撤销的图片处理。"_s});
    }

    // A picture the seller replaced after a run is that picture's new
    // original: the next run starts from it, not from the kept one.
    void pictureReplacedAfterARunIsItsOwnOriginal() {
        // The 2400×1800 picture is fitted first, then overwritten with a different 1200×1200
        // picture (seed 99) before the second run.
        put(u"c0ffee01.jpg"_s, test::encoded(test::noisyGradient(2400, 1800), "jpeg", 92));
        const qint64 a = product(u"Pictured"_s, uR"(["c0ffee01.jpg"])"_s);
        QCOMPARE(fit({a}).fitted, 1);
        const QByteArray replaced = test::encoded(test::noisyGradient(1200, 1200, 99), "jpeg", 92);
        put(u"c0ffee01.jpg"_s, replaced);
        // The second run must start from the replaced bytes, not from the kept original of the
        // first run.
        QCOMPARE(fit({a}, greenMark()).fitted, 1);
        QCOMPARE(test::decoded(bytesOf(u"c0ffee01.jpg"_s)),
                 test::decoded(fitPicture(replaced, greenMark()).jpeg));
        QVERIFY(undo().applied);
        // Undoing the second run gives back the replaced bytes, not the first original.
        QCOMPARE(bytesOf(u"c0ffee01.jpg"_s), replaced);
    }

    // A product the back office holds goes back to "not uploaded" when its
    // pictures change (and when the change is undone); one whose pictures
    // stay, or that was never uploaded, keeps its state.
    void changedPicturesMarkUploadedProducts_data() {
        // status is set before the run, large chooses a picture over or within the limits, and
        // after is the expected status. Only "2" changes, and only to "1".
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("large");
        QTest::addColumn<QString>("after");
        QTest::newRow("uploaded, fitted") << u"2"_s << true << u"1"_s;
        QTest::newRow("uploaded, within the limits") << u"2"_s << false << u"2"_s;
        QTest::newRow("not uploaded") << u"1"_s << true << u"1"_s;
        QTest::newRow("upload failed") << u"3"_s << true << u"3"_s;
    }
    void changedPicturesMarkUploadedProducts() {
        QFETCH(QString, status);
        QFETCH(bool, large);
        QFETCH(QString, after);
        put(u"c0ffee01.jpg"_s, large ? test::encoded(test::noisyGradient(2400, 1800), "jpeg", 92)
                                     : test::testData(u"pictures/saturn-v.jpg"_s));
        const qint64 a = product(u"Pictured"_s, uR"(["c0ffee01.jpg"])"_s);
        setStatus(a, status);
        // The result is not needed; only uploadstatus is checked.
        fit({a});
        QCOMPARE(column(a, u"uploadstatus"_s), after);
        // A picture within the limits leaves no run to undo.
        if (!large) return;
        // Set back to the starting status so the check sees what undo itself does to it.
        setStatus(a, status); // uploaded again after the run
        QVERIFY(undo().applied);
        QCOMPARE(column(a, u"uploadstatus"_s), after);
    }

    // A file that an unticked product names as well stays as it is: the
    // ticked product gets a fitted copy, and undo points it back.
    void sharedFileIsCopiedNotRewritten_data() {
        // The unticked product names c0ffee01.jpg either in its picture list or only in its
        // description.
        QTest::addColumn<QString>("otherPic");
        QTest::addColumn<QString>("otherDes");
        QTest::newRow("in the picture list") << uR"(["c0ffee01.jpg"])"_s << QString();
        QTest::newRow("in the description") << uR"([])"_s << u"<p><img src=\"c0ffee01.jpg\" /></p>"_s;
    }
    void sharedFileIsCopiedNotRewritten() {
        QFETCH(QString, otherPic);
        QFETCH(QString, otherDes);
        const QByteArray original = test::encoded(test::noisyGradient(2400, 1800), "jpeg", 92);
        put(u"c0ffee01.jpg"_s, original);
        const qint64 a = product(u"Ticked"_s, uR"(["c0ffee01.jpg"])"_s, u"<img src=\"c0ffee01.jpg\">"_s);
        const qint64 other = product(u"Other"_s, otherPic, otherDes);
        // The unticked product is uploaded, so a change to its status would show.
        setStatus(other, u"2"_s);

        const PictureToolResult result = fit({a});
        QCOMPARE(result.fitted, 1);
        // The run makes one copy and counts it in the message's extra line.
        QCOMPARE(result.copied, 1);
        QCOMPARE(fx->ui.shown.constLast(),
                 u"图片处理完成！压缩1张，无需处理0张，无法处理0张。\r\n其中1张图片也被未选中的产品"
                 "使用，已为选中的产品另存一份，原图不变。"_s);
        // The shared file, the unticked product's fields and its status all stay as they were.
        QCOMPARE(bytesOf(u"c0ffee01.jpg"_s), original);
        QCOMPARE(column(other, u"pic"_s), otherPic);
        QCOMPARE(column(other, u"des"_s), otherDes);
        QCOMPARE(column(other, u"uploadstatus"_s), u"2"_s);
        // The copy takes a _2 suffix before the extension, and the ticked product's list and
        // description follow it.
        QCOMPARE(column(a, u"pic"_s), uR"(["c0ffee01_2.jpg"])"_s);
        QCOMPARE(column(a, u"des"_s), u"<img src=\"c0ffee01_2.jpg\">"_s);
        // 2400×1800 scaled to a 1000 px longest side gives 1000×750.
        QCOMPARE(test::decoded(bytesOf(u"c0ffee01_2.jpg"_s)).size(), QSize(1000, 750));

        QVERIFY(undo().applied);
        QCOMPARE(column(a, u"pic"_s), uR"(["c0ffee01.jpg"])"_s);
        QCOMPARE(column(a, u"des"_s), u"<img src=\"c0ffee01.jpg\">"_s);
        // Undo points the ticked product back and deletes the copy. The shared file was never
        // changed.
        QVERIFY(!QFile::exists(folder() + u"c0ffee01_2.jpg"_s));
        QCOMPARE(bytesOf(u"c0ffee01.jpg"_s), original);
    }

    // The picture folder on a full disk: nothing is counted as fitted, the
    // file is named with the reason, and the picture stays as it was.
    void fullDiskIsNamed() {
        const QByteArray original = test::encoded(test::noisyGradient(2400, 1800), "jpeg", 92);
        // Room for the original in KB plus 64 KB. The test is skipped where such a disk cannot be
        // mounted.
        const test::SmallDisk disk(folder(), original.size() / 1024 + 64);
        if (!disk.mounted()) QSKIP(qPrintable(disk.why()));
        put(u"c0ffee01.jpg"_s, original);
        // Filled after the original is written, so the picture exists but the fitted output cannot
        // be saved.
        disk.fill();
        const qint64 a = product(u"Pictured"_s, uR"(["c0ffee01.jpg"])"_s);
        const PictureToolResult result = fit({a});
        QCOMPARE(result.fitted, 0);
        // The entry names the picture, the full path that could not be written, and the reason.
        QCOMPARE(result.broken,
                 QStringList{u"c0ffee01.jpg：无法写入"_s + folder() + u"c0ffee01.jpg：磁盘空间不足"_s});
        QCOMPARE(fx->ui.shown.constLast(),
                 u"图片处理完成！压缩0张，无需处理0张，无法处理1张。\r\n\r\n无法处理的图片：\r\n"
                 "c0ffee01.jpg：无法写入"_s +
                     folder() + u"c0ffee01.jpg：磁盘空间不足"_s);
        // The original is intact, and since nothing was replaced there is no run to undo.
        QCOMPARE(bytesOf(u"c0ffee01.jpg"_s), original);
        fx->ui.shown.clear();
        QVERIFY(!undo().applied);
        QCOMPARE(fx->ui.shown, QStringList{u"没有可以撤销的图片处理。"_s});
    }

    // The preview shows the first picture as it is and as a run would make
    // it from its original, and changes nothing.
    void previewChangesNothing() {
        const QByteArray original = test::encoded(test::noisyGradient(2400, 1800), "jpeg", 92);
        put(u"c0ffee01.jpg"_s, original);
        put(u"e5f6a7b8.jpg"_s, test::testData(u"pictures/saturn-v.jpg"_s));
        const qint64 a = product(u"Pictured"_s, uR"(["c0ffee01.jpg","e5f6a7b8.jpg"])"_s);
        QCOMPARE(fit({a}).fitted, 1);
        const QByteArray fitted = bytesOf(u"c0ffee01.jpg"_s);
        // The preview comes after a run: before is the file as it now is (the fitted bytes), after
        // is built from the original with the given options.
        const PicturePreview preview = previewPictureFit(fx->session, a, greenMark());
        QVERIFY(preview.ok());
        QCOMPARE(preview.name, u"c0ffee01.jpg"_s);
        QCOMPARE(preview.before, fitted);
        QCOMPARE(test::decoded(preview.after), test::decoded(fitPicture(original, greenMark()).jpeg));
        QCOMPARE(bytesOf(u"c0ffee01.jpg"_s), fitted);
        // The caption's first 13 characters hold the label and size: 2400×1800 becomes 1000×750.
        QCOMPARE(picturePreviewCaption(u"处理后"_s, preview.after).left(13), u"处理后：1000×750，"_s);

        const qint64 none = product(u"Bare"_s, u"[]"_s);
        // A product with an empty picture list gives an error instead of a preview.
        QCOMPARE(previewPictureFit(fx->session, none, FitOptions()).error, u"该产品没有图片"_s);
    }

    // The single run an earlier version kept (its list and originals in the
    // undo folder itself) is the oldest run: a new run starts from its
    // original, and both are undone in turn.
    void runOfTheEarlierLayoutIsTheOldest() {
        const QByteArray original = test::encoded(test::noisyGradient(2400, 1800), "jpeg", 92);
        // The picture folder holds a fitted file. The undo folder holds its original and run.txt,
        // whose line maps the name to the kept file with a tab.
        const QByteArray fitted = fitPicture(original, FitOptions()).jpeg;
        put(u"c0ffee01.jpg"_s, fitted);
        const QString undoFolder = pictureUndoFolder(fx->session.programFolder, u"test"_s);
        QVERIFY(QDir().mkpath(undoFolder));
        for (const auto& [name, bytes] :
             {std::pair{u"c0ffee01.jpg"_s, original},
              std::pair{u"run.txt"_s, QByteArray("c0ffee01.jpg\tc0ffee01.jpg\n")}}) {
            QFile file(undoFolder + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        const qint64 a = product(u"Pictured"_s, uR"(["c0ffee01.jpg"])"_s);
        // The new run must start from the original kept in the undo folder.
        QCOMPARE(fit({a}, greenMark()).fitted, 1);
        QCOMPARE(test::decoded(bytesOf(u"c0ffee01.jpg"_s)),
                 test::decoded(fitPicture(original, greenMark()).jpeg));
        // left counts the runs still undoable: first the new run, then the one kept in run.txt.
        QCOMPARE(undo().left, 1);
        QCOMPARE(bytesOf(u"c0ffee01.jpg"_s), fitted);
        QCOMPARE(undo().left, 0);
        QCOMPARE(bytesOf(u"c0ffee01.jpg"_s), original);
        QVERIFY(!undo().applied);
    }
};

// The .moc include is needed because Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(TestPictureTools)
#include "tst_picturetools.moc"
