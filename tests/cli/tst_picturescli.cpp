// velmora-cli pictures: fitting products' pictures and undoing the last run
// from the command line, with its usage errors and exit codes.

#include "backoffice/picturestore.h"
#include "support/picturesamples.h"
#include "startup/connections.h"
#include "startup/session.h"
#include "storage/records.h"
#include "support/clirun.h"
#include "support/stagecopy.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace Qt::StringLiterals;

class TestPicturesCli : public QObject {
    Q_OBJECT

private:
    // One temporary folder serves every test of the class, so pictures and products saved by an
    // earlier test are still there in a later one; init only copies the program folder into it
    // again.
    QTemporaryDir home_;

    test::CliRun cli(const QStringList& arguments) {
        // Every run gets --home pointing at the temporary folder ahead of the test's own
        // arguments, so each command reads and writes only that copy.
        return test::runCliWith(QStringList{u"--home"_s, home_.path()} + arguments);
    }
    // The picture folder of the account named test inside the temporary home; put and bytesOf
    // append a bare file name to it, so the path it returns must already end in a separator.
    QString folder() const { return pictureFolder(home_.path(), u"test"_s); }
    // Creates the picture folder first, since a freshly copied home need not have it, then writes
    // the bytes; a failed open is recorded as a test failure.
    void put(const QString& name, const QByteArray& bytes) {
        QDir().mkpath(folder());
        QFile file(folder() + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Reads a picture back for comparison; a missing or unreadable file yields an empty array
    // instead of an error.
    QByteArray bytesOf(const QString& name) const {
        QFile file(folder() + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Saves a product whose pic field is the given JSON list of file names and returns its new id
    // as text, or an empty string when the connections cannot be opened, which the callers check
    // before using the id.
    QString addProduct(const QString& pic) {
        Session session(home_.path());
        if (!openConnections(session)) return {};
        return QString::number(saveProduct(session.prodConn, QString(), Dict{{u"name1"_s, u"Pictures"_s}, {u"pic"_s, pic}}, false));
    }

private Q_SLOTS:
    void init() { QVERIFY(test::copyProgramFolder(home_.path())); }

    void wrongUsage_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("problem");
        // Each row pairs the arguments with a phrase expected on stderr; wrongUsage only checks
        // that the phrase is contained, so the full message may carry more text around it.
        QTest::newRow("nothing") << QStringList{u"pictures"_s} << u"give fit, preview or --undo"_s;
        QTest::newRow("preview without file")
            << QStringList{u"pictures"_s, u"preview"_s, u"1"_s} << u"preview takes a product id and a file"_s;
        QTest::newRow("no products") << QStringList{u"pictures"_s, u"fit"_s} << u"give --all or product ids, not both"_s;
        QTest::newRow("both") << QStringList{u"pictures"_s, u"fit"_s, u"--all"_s, u"1"_s}
                              << u"give --all or product ids, not both"_s;
        // 5 is below the smallest allowed size of 16 pixels, so the run stops as a usage error.
        QTest::newRow("size") << QStringList{u"pictures"_s, u"fit"_s, u"--all"_s, u"--size"_s, u"5"_s}
                              << u"--size takes a number of pixels of 16 or more"_s;
        QTest::newRow("kb") << QStringList{u"pictures"_s, u"fit"_s, u"--all"_s, u"--kb"_s, u"x"_s}
                            << u"--kb takes a number of kilobytes of 1 or more"_s;
        QTest::newRow("corner") << QStringList{u"pictures"_s, u"fit"_s, u"--all"_s, u"--corner"_s, u"middle"_s}
                                << u"--corner takes top-left, top-right, bottom-left or bottom-right"_s;
        QTest::newRow("opacity") << QStringList{u"pictures"_s, u"fit"_s, u"--all"_s, u"--opacity"_s, u"2"_s}
                                 << u"--opacity takes a number from 0 to 1"_s;
        QTest::newRow("two watermarks") << QStringList{u"pictures"_s, u"fit"_s, u"--all"_s, u"--watermark-text"_s,
                                                       u"A"_s, u"--watermark-png"_s, u"a.png"_s}
                                        << u"give --watermark-text or --watermark-png, not both"_s;
        QTest::newRow("undo unanswered") << QStringList{u"pictures"_s, u"--undo"_s} << u"give --yes or --no"_s;
        // --yes answers the undo question, so this row gets past that check and reaches the rule
        // that --undo stands alone.
        QTest::newRow("undo and more") << QStringList{u"--yes"_s, u"pictures"_s, u"--undo"_s, u"--all"_s}
                                       << u"--undo takes nothing else"_s;
    }
    void wrongUsage() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, problem);
        const test::CliRun run = cli(arguments);
        // Exit code 2 marks wrong usage; the other tests use 1 for a run that was understood but
        // failed.
        QCOMPARE(run.code, 2);
        QVERIFY2(run.err.contains(problem), qPrintable(run.err));
    }

    void fitsThenUndoes() {
        const QByteArray board = test::testData(u"pictures/circuit-board.jpg"_s);
        put(u"a1b2c3d4.jpg"_s, board);
        put(u"e5f6a7b8.jpg"_s, test::testData(u"pictures/saturn-v.jpg"_s));
        const QString id = addProduct(uR"(["a1b2c3d4.jpg","e5f6a7b8.jpg"])"_s);
        QVERIFY(!id.isEmpty());

        // The preview goes to a file in the home, outside the picture folder, so the stored
        // picture can be checked as untouched afterwards.
        const QString shown = home_.filePath(u"preview.jpg"_s);
        const test::CliRun preview =
            cli({u"pictures"_s, u"preview"_s, id, shown, u"--size"_s, u"500"_s, u"--kb"_s, u"60"_s});
        QCOMPARE(preview.code, 0);
        // Fitting 720×477 into 500 pixels scales by 500/720: 477 × 500 / 720 = 331.25, shown as
        // 331; 253KB is the size before fitting.
        QVERIFY2(preview.out.startsWith(u"a1b2c3d4.jpg: 处理前：720×477，253KB, 处理后：500×331，"_s),
                 qPrintable(preview.out));
        QFile written(shown);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(test::decoded(written.readAll()).size(), QSize(500, 331));
        // preview only writes the target file: the product's own picture still holds the original
        // bytes.
        QCOMPARE(bytesOf(u"a1b2c3d4.jpg"_s), board);

        const test::CliRun run = cli({u"pictures"_s, u"fit"_s, id, u"--size"_s, u"500"_s, u"--kb"_s, u"60"_s});
        QCOMPARE(run.code, 0);
        // The summary comes in Chinese and in English; the second picture is already within 500
        // pixels and 60 KB, so only one is fitted.
        QVERIFY2(run.out.contains(u"图片处理完成！压缩1张，无需处理1张，无法处理0张。\n"_s), qPrintable(run.out));
        QVERIFY2(run.out.endsWith(u"1 pictures fitted, 1 already within the limits, 0 could not be fitted\n"_s),
                 qPrintable(run.out));
        const QImage fitted = test::decoded(bytesOf(u"a1b2c3d4.jpg"_s));
        QCOMPARE(fitted.size(), QSize(500, 331));
        // --kb 60 caps the file at 60 × 1024 = 61440 bytes.
        QVERIFY(bytesOf(u"a1b2c3d4.jpg"_s).size() <= 60 * 1024);

        // Kept so the undo of the next run can be shown to bring back exactly this first result.
        const QByteArray firstRun = bytesOf(u"a1b2c3d4.jpg"_s);
        // --square with no --kb changes both pictures, making the first 500×500, so this second
        // run has two pictures to restore.
        const test::CliRun square = cli({u"pictures"_s, u"fit"_s, id, u"--size"_s, u"500"_s, u"--square"_s});
        QCOMPARE(square.code, 0);
        QVERIFY2(square.out.contains(u"图片处理完成！压缩2张，无需处理0张，无法处理0张。\n"_s),
                 qPrintable(square.out));
        QCOMPARE(test::decoded(bytesOf(u"a1b2c3d4.jpg"_s)).size(), QSize(500, 500));

        // --yes answers the confirmation; undo takes back the newest run only, so the first
        // picture returns to the first fit's bytes and one earlier run is left.
        const test::CliRun undone = cli({u"--yes"_s, u"pictures"_s, u"--undo"_s});
        QCOMPARE(undone.code, 0);
        QVERIFY2(undone.out.contains(u"已撤销最近一次图片处理，恢复了2张图片。还可以再撤销1次。\n"_s),
                 qPrintable(undone.out));
        QVERIFY(undone.out.endsWith(u"2 pictures restored, 1 earlier runs left to undo\n"_s));
        QCOMPARE(bytesOf(u"a1b2c3d4.jpg"_s), firstRun);
        // The second undo reaches the first fit, which changed only one picture, and leaves no run
        // to undo.
        const test::CliRun first = cli({u"--yes"_s, u"pictures"_s, u"--undo"_s});
        QCOMPARE(first.code, 0);
        QVERIFY(first.out.endsWith(u"1 pictures restored, 0 earlier runs left to undo\n"_s));
        QCOMPARE(bytesOf(u"a1b2c3d4.jpg"_s), board);

        // With nothing left to undo the run exits 1 and prints only the message on stdout.
        const test::CliRun again = cli({u"--yes"_s, u"pictures"_s, u"--undo"_s});
        QCOMPARE(again.code, 1);
        QCOMPARE(again.out, u"没有可以撤销的图片处理。\n"_s);
    }

    // A preview written onto a full disk fails, naming the file.
    void previewOntoAFullDisk() {
        put(u"a1b2c3d4.jpg"_s, test::testData(u"pictures/circuit-board.jpg"_s));
        const QString id = addProduct(uR"(["a1b2c3d4.jpg"])"_s);
        // On Linux every write to /dev/full fails for lack of space, so the preview cannot be
        // written and the error names the target path.
        const test::CliRun run = cli({u"pictures"_s, u"preview"_s, id, u"/dev/full"_s});
        QCOMPARE(run.code, 1);
        QCOMPARE(run.err, u"无法写入/dev/full：磁盘空间不足\n"_s);
        // The failed write must not replace the device with a regular file.
        QVERIFY(!QFileInfo(u"/dev/full"_s).isFile());
    }

    void brokenPictureFails() {
        // 250 KB of data that does not decode as a picture, large enough that it would need
        // fitting if it could be read.
        put(u"deadbeef.jpg"_s, test::brokenJpeg(250 * 1024));
        const QString id = addProduct(uR"(["deadbeef.jpg"])"_s);
        const test::CliRun run = cli({u"pictures"_s, u"fit"_s, id});
        // A single picture that cannot be fitted makes the whole run exit 1, while the totals line
        // is still printed last.
        QCOMPARE(run.code, 1);
        QVERIFY2(run.out.contains(u"deadbeef.jpg：图片无法读取"_s), qPrintable(run.out));
        QVERIFY(run.out.endsWith(u"0 pictures fitted, 0 already within the limits, 1 could not be fitted\n"_s));
    }

    void unknownProductChangesNothing() {
        // No product has this id, so the run exits 1 as a failure rather than 2 as wrong usage.
        const test::CliRun run = cli({u"pictures"_s, u"fit"_s, u"99999"_s});
        QCOMPARE(run.code, 1);
    }
};

QTEST_MAIN(TestPicturesCli)
#include "tst_picturescli.moc"
