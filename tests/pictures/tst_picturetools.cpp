// The pictures of ticked products fitted in the account's picture folder:
// limits met, names that change and the products that follow them, broken
// files skipped, the run stopped, and the last run undone byte for byte.

#include "backoffice/picturestore.h"
#include "pictures/picturejobs.h"
#include "support/picturesamples.h"
#include "pictures/picturetools.h"
#include "productlist/gridfixture.h"
#include "startup/command.h"
#include "storage/queries.h"

#include <QDir>
#include <QTest>

using namespace velmora;
using namespace Qt::StringLiterals;

namespace {

// Stops the run after a number of finished pictures, as the person would.
class StoppingProgress : public test::RecordingProgress {
public:
    explicit StoppingProgress(int after) : after_(after) {}
    void stepProgress(double seconds) override {
        RecordingProgress::stepProgress(seconds);
        if (current >= after_) running = false;
    }

private:
    int after_;
};

} // namespace

class TestPictureTools : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::GridFixture> fx;
    test::RecordingProgress progress;
    NoGrid grid;

    QString folder() const { return pictureFolder(fx->session.programFolder, u"test"_s); }
    void put(const QString& name, const QByteArray& bytes) {
        QFile file(folder() + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    QByteArray bytesOf(const QString& name) const {
        QFile file(folder() + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QString column(qint64 id, const QString& name) {
        return fx->session.prodConn.query(u"select "_s + name + u" from prod where id=?"_s, {id}).text(name);
    }
    qint64 product(const QString& title, const QString& pic, const QString& des = QString()) {
        return fx->addProducts(title, 1, Dict{{u"pic"_s, pic}, {u"des"_s, des}}).constFirst();
    }
    PictureToolResult fit(const QList<qint64>& ids, const FitOptions& options = FitOptions(),
                          Progress* run = nullptr) {
        CommandContext cx{fx->session, fx->ui, run ? *run : progress, grid};
        return fitProductPictures(cx, ids, options);
    }
    PictureUndoResult undo() {
        CommandContext cx{fx->session, fx->ui, progress, grid};
        return undoPictureFit(cx);
    }

private Q_SLOTS:
    void init() {
        fx = std::make_unique<test::GridFixture>();
        QVERIFY(fx->ready);
        QDir().mkpath(folder());
    }
    void cleanup() { fx.reset(); }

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
        // Not ticked, but naming the PNG in its list and description.
        const qint64 c = product(u"Other"_s, uR"(["0badf00d.png"])"_s, u"<p><img src=\"0badf00d.png\"></p>"_s);

        const PictureToolResult result = fit({a, b});
        QVERIFY(result.applied);
        QCOMPARE(result.pictures, 4);
        QCOMPARE(result.fitted, 3);
        QCOMPARE(result.unchanged, 1);
        QCOMPARE(result.renamed, 1);
        QVERIFY(result.broken.isEmpty());
        QCOMPARE(fx->ui.shown.constLast(), u"图片处理完成！压缩3张，无需处理1张，无法处理0张。"_s);
        QCOMPARE(progress.title, u"正在处理图片，请稍候…"_s);
        QCOMPARE(progress.current, 4);

        for (const QString& name : {u"a1b2c3d4.jpg"_s, u"c0ffee01.jpg"_s, u"0badf00d.jpg"_s}) {
            const QByteArray out = bytesOf(name);
            QVERIFY2(!out.isEmpty() && out.size() <= 200 * 1024, qPrintable(name));
            const QImage image = test::decoded(out);
            QVERIFY(std::max(image.width(), image.height()) <= 1000);
        }
        QCOMPARE(test::decoded(bytesOf(u"c0ffee01.jpg"_s)).size(), QSize(1000, 666));
        QCOMPARE(test::decoded(bytesOf(u"0badf00d.jpg"_s)).size(), QSize(1000, 750));
        QCOMPARE(bytesOf(u"e5f6a7b8.jpg"_s), saturn); // within the limits: untouched
        QVERIFY(!QFile::exists(folder() + u"0badf00d.png"_s));
        QCOMPARE(column(b, u"pic"_s), uR"(["c0ffee01.jpg","0badf00d.jpg"])"_s);
        QCOMPARE(column(c, u"pic"_s), uR"(["0badf00d.jpg"])"_s);
        QCOMPARE(column(c, u"des"_s), u"<p><img src=\"0badf00d.jpg\"></p>"_s);

        fx->ui.shown.clear();
        const PictureUndoResult undone = undo();
        QVERIFY(undone.applied);
        QCOMPARE(undone.restored, 3);
        QCOMPARE(fx->ui.shown, (QStringList{u"确定要撤销上次图片处理，恢复3张原图吗？"_s,
                                            u"已撤销上次图片处理，恢复了3张图片。"_s}));
        QCOMPARE(bytesOf(u"a1b2c3d4.jpg"_s), board);
        QCOMPARE(bytesOf(u"c0ffee01.jpg"_s), huge);
        QCOMPARE(bytesOf(u"0badf00d.png"_s), png);
        QCOMPARE(bytesOf(u"e5f6a7b8.jpg"_s), saturn);
        QVERIFY(!QFile::exists(folder() + u"0badf00d.jpg"_s));
        QCOMPARE(column(b, u"pic"_s), uR"(["c0ffee01.jpg","0badf00d.png"])"_s);
        QCOMPARE(column(c, u"des"_s), u"<p><img src=\"0badf00d.png\"></p>"_s);

        // Done once.
        fx->ui.shown.clear();
        QVERIFY(!undo().applied);
        QCOMPARE(fx->ui.shown, QStringList{u"没有可以撤销的图片处理。"_s});
    }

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
        const qint64 a = product(u"Broken"_s, uR"(["deadbeef.jpg","missing.jpg","a1b2c3d4.jpg"])"_s);
        const PictureToolResult result = fit({a});
        QVERIFY(result.applied);
        QCOMPARE(result.fitted, 1);
        QCOMPARE(result.broken, (QStringList{u"missing.jpg：图片文件不存在"_s, u"deadbeef.jpg：图片无法读取"_s}));
        QCOMPARE(fx->ui.shown.constLast(), u"图片处理完成！压缩1张，无需处理0张，无法处理2张。\r\n\r\n无法处理的图片：\r\n"
                                           "missing.jpg：图片文件不存在\r\ndeadbeef.jpg：图片无法读取"_s);
        QCOMPARE(bytesOf(u"deadbeef.jpg"_s), broken);
        QVERIFY(bytesOf(u"a1b2c3d4.jpg"_s).size() <= 200 * 1024);
    }

    void nothingTicked() {
        const PictureToolResult result = fit({});
        QVERIFY(!result.applied);
        QCOMPARE(fx->ui.shown, QStringList{u"请选择要处理图片的产品"_s});
    }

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
        QCOMPARE(out.size(), QSize(480, 480));
        const QColor inMark = out.pixelColor(480 - 10 - 30, 480 - 10 - 30);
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
        QVERIFY(result.fitted >= 2);
        QVERIFY2(result.notRun > 0, qPrintable(QString::number(result.fitted)));
        QCOMPARE(result.fitted + result.notRun, 16);
        QVERIFY(fx->ui.shown.constLast().contains(u"\r\n已停止，"_s + QString::number(result.notRun) +
                                                  u"张图片未处理。"_s));
        int untouched = 0;
        for (int i = 0; i < 16; ++i)
            untouched += bytesOf(names[i]) == originals[i];
        QCOMPARE(untouched, result.notRun);
        QCOMPARE(undo().restored, result.fitted);
        for (int i = 0; i < 16; ++i)
            QCOMPARE(bytesOf(names[i]), originals[i]);
    }
};

QTEST_MAIN(TestPictureTools)
#include "tst_picturetools.moc"
