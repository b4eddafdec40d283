/*
 * Tests the product export command on a fresh GridFixture session. Each test ticks products in the
 * session's selection dictionary and queues a folder answer on the fixture's UI. It then runs
 * exportProducts through a CommandContext and checks the messages shown, the RecordingProgress
 * state and the files written. Exported rows are read back two ways: raw with csv::parse, or
 * through CsvTable with the session's export keys, so scrambled fields can be told from plain
 * ones. The last three tests call exportRow and ExportPictures directly to check the form of each
 * value and which pictures are copied.
 */
#include "common/scrambler.h"
#include "productlist/gridfixture.h"
#include "productlist/productlist.h"
#include "storage/csv.h"
#include "storage/csvtable.h"
#include "productlist/exportpictures.h"
#include "productlist/productexport.h"
#include "startup/command.h"
#include "storage/productslices.h"
#include "storage/queries.h"

#include <QDir>
#include <QTest>

using namespace velmora;
using namespace velmora::test;
using namespace Qt::StringLiterals;

namespace {

// Returns the whole file, or an empty array when the file cannot be opened, so a missing file
// compares equal to an empty one.
QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The rows of an exported file read back without descrambling, titles first.
QList<QStringList> rawRows(const QString& folder) {
    QList<QStringList> rows;
    for (const csv::Row& row : csv::parse(csv::readFile(folder + u"/product.csv"_s)))
        rows.append(row.fields);
    return rows;
}

} // namespace

class TestProductExport : public QObject {
    Q_OBJECT

private:
    // Rebuilt in init and reset in cleanup, so each test starts with its own session, temporary
    // folder and five sample products.
    std::unique_ptr<GridFixture> fx;
    // Holds the title, total, current, running and captions seen; it is reset in init so one
    // test's counts never reach the next.
    RecordingProgress progress;
    // Ids of the five samples, in the order productIds returns them for an empty filter.
    QList<qint64> sampleIds;
    NoGrid grid;
    ExportKeys exportKeys = Settings().exportKeys();
    // Builds the context on each call, so it always refers to the fixture that the latest init
    // created.
    ExportResult runExport() {
        CommandContext cx{fx->session, fx->ui, progress, grid};
        return exportProducts(cx);
    }

    // Replaces the whole selection: earlier ticks are cleared first, so a second export in one
    // test sees only the new ids. Keys are the decimal id text, so id 42 is ticked as "42".
    void tick(const QList<qint64>& ids) {
        fx->session.selIdDic.clear();
        for (qint64 id : ids)
            fx->session.selIdDic.set(QString::number(id), Value(true));
    }
    // Reads the product straight from the account database; exported fields are compared against
    // this.
    Dict product(qint64 id) {
        RecordSet rs = productById(fx->session.prodConn, id);
        return readRecord(rs);
    }
    // Lies under the fixture's temporary folder and does not exist before the first export, so a
    // test can check whether one was created.
    QString exportFolder() const { return fx->dir.path() + u"/out/Products"_s; }

private Q_SLOTS:
    void init() {
        fx = std::make_unique<GridFixture>();
        QVERIFY(fx->ready);
        ProductList(fx->session).refreshBasedic();
        progress = RecordingProgress();
        sampleIds = productIds(fx->session.prodConn, ProductFilter());
        QCOMPARE(sampleIds.size(), 5);
    }
    void cleanup() { fx.reset(); }

    // With nothing ticked, the command stops before asking for a folder: the queued answer stays
    // unused, no folder appears and progress never starts.
    void nothingTicked() {
        fx->ui.fileAnswers.enqueue(exportFolder());
        const ExportResult result = runExport();
        QCOMPARE(fx->ui.shown, QStringList{u"请选择要导出的产品"_s});
        QVERIFY(!result.done);
        QCOMPARE(fx->ui.fileAnswers.size(), 1); // no folder was asked for
        QVERIFY(!QFileInfo::exists(exportFolder()));
        QVERIFY(progress.captions.isEmpty());
    }

    void cancelledFolderDialog() {
        // No folder answer is queued, so the folder dialog gets no answer; the command ends with
        // no message and no progress.
        tick({sampleIds.first()});
        const ExportResult result = runExport();
        QVERIFY(!result.done);
        QVERIFY(fx->ui.shown.isEmpty());
        QVERIFY(progress.captions.isEmpty());
    }

    void twoProductsIntoNewFolder() {
        // Ticks the first and fourth samples, so the export must pick rows by selection rather
        // than take a leading run.
        const QList<qint64> ids{sampleIds.at(0), sampleIds.at(3)};
        tick(ids);
        fx->ui.fileAnswers.enqueue(exportFolder());
        const ExportResult result = runExport();
        QCOMPARE(fx->ui.shown, QStringList{u"成功导出2个产品"_s});
        QVERIFY(result.done);
        QCOMPARE(progress.title, u"正在导出产品数据，请稍候…"_s);
        // Progress counts products: total is set from the two ticked ids, current reaches it, and
        // running is cleared at the end.
        QCOMPARE(progress.total, 2);
        QCOMPARE(progress.current, 2);
        QVERIFY(!progress.running);

        // The layout file is copied byte for byte from the program's data folder, so the exported
        // CSV reads with the same columns.
        QCOMPARE(readBytes(exportFolder() + u"/schema.ini"_s),
                 readBytes(fx->session.path(u"data/schema.ini"_s)));
        const QList<QStringList> rows = rawRows(exportFolder());
        // One title row plus one row per exported product.
        QCOMPARE(rows.size(), 3);
        // The title row equals the template's first row and is not scrambled, unlike the data
        // rows.
        QCOMPARE(rows.first(),
                 csv::parse(csv::readFile(fx->session.path(u"data/product.csv"_s))).first().fields);
        QCOMPARE(rows.first().first(), u"产品名称"_s);

        // Newest first; every field with printable ASCII is unreadable as written.
        CsvTable table;
        QVERIFY(table.open(exportFolder(), u"product.csv"_s));
        QCOMPARE(table.columns().size(), 30); // the last three carry the kept source price
        QList<qint64> order = ids;
        // CsvTable yields rows highest id first, so the expected order is the ticked ids sorted in
        // descending order.
        std::sort(order.begin(), order.end(), std::greater<>());
        for (int r = 0; r < 2; ++r, table.next()) {
            const ExportKeys keys = fx->session.settings.exportKeys();
            // Reading with the keys gives plain text; reading without them gives the text as
            // stored in the file.
            const Dict plain = readRecord(table, &keys);
            const Dict raw = readRecord(table);
            const Dict source = product(order.at(r));
            QCOMPARE(plain.text(u"id"_s), QString::number(order.at(r)));
            QCOMPARE(plain.text(u"name1"_s), source.text(u"name1"_s));
            QCOMPARE(plain.text(u"des"_s), source.text(u"des"_s));
            // site and accname mark which program site and account the row came from; the import
            // tests build rows with the same two fields.
            QCOMPARE(plain.text(u"site"_s), u"aliexpress_seller"_s);
            QCOMPARE(plain.text(u"accname"_s), u"test"_s);
            int scrambled = 0;
            for (const QString& column : table.columns()) {
                const QString text = plain.text(column);
                // Only fields holding a character from 33 to 126 must differ when read raw; empty
                // text or text made only of other characters is not checked.
                const bool hasAscii = std::any_of(
                    text.begin(), text.end(), [](QChar c) { return c.unicode() > 32 && c.unicode() < 127; });
                if (!hasAscii) continue;
                QVERIFY2(raw.text(column) != text, qPrintable(column));
                ++scrambled;
            }
            // At least 20 of the 30 columns must have been checked and found changed, so an export
            // that scrambles only a few fields fails.
            QVERIFY(scrambled >= 20);
        }

        // The pictures of both products, and nothing else.
        QStringList pictures;
        for (qint64 id : ids) {
            // pic holds a JSON array of file names inside the account's picture folder.
            const Value list = json::parse(product(id).text(u"pic"_s));
            for (const Value& name : list.toList().items())
                pictures.append(name.toText());
        }
        QVERIFY(!pictures.isEmpty());
        for (const QString& name : pictures) {
            QCOMPARE(readBytes(exportFolder() + u"/image/"_s + name),
                     readBytes(fx->session.path(u"image/test/"_s + name)));
        }
        // The two products may share a picture; once repeats are removed, the count must equal the
        // files in image, so no other file was copied.
        pictures.removeDuplicates();
        QCOMPARE(QDir(exportFolder() + u"/image"_s).entryList(QDir::Files).size(), pictures.size());
    }

    // A second export into the same folder replaces product.csv rather than appending to it: three
    // products give 4 rows, then one product leaves 2.
    void exportOverAnExistingExport() {
        tick({sampleIds.at(0), sampleIds.at(1), sampleIds.at(2)});
        fx->ui.fileAnswers.enqueue(exportFolder());
        runExport();
        QCOMPARE(rawRows(exportFolder()).size(), 4);

        tick({sampleIds.at(4)});
        fx->ui.fileAnswers.enqueue(exportFolder());
        runExport();
        QCOMPARE(fx->ui.shown, (QStringList{u"成功导出3个产品"_s, u"成功导出1个产品"_s}));
        const QList<QStringList> rows = rawRows(exportFolder());
        QCOMPARE(rows.size(), 2);
        CsvTable table;
        QVERIFY(table.open(exportFolder(), u"product.csv"_s));
        const ExportKeys keys = fx->session.settings.exportKeys();
        QCOMPARE(readRecord(table, &keys).text(u"id"_s), QString::number(sampleIds.at(4)));
    }

    // More ticked products than are read at a time: every one is written
    // once, newest first, whatever order they were ticked in.
    void manyProductsAcrossSlices() {
        // Adds two full slices plus 45 more in one transaction, so with the five samples the
        // export must read at least three slices and handle a short last one.
        fx->session.prodConn.beginTransaction();
        QList<qint64> ids = fx->addProducts(u"many"_s, int(productsPerSlice) * 2 + 45);
        fx->session.prodConn.commit();
        ids += sampleIds;
        // Reversed so the tick order differs from the order the file must have.
        std::reverse(ids.begin(), ids.end());
        tick(ids);
        fx->ui.fileAnswers.enqueue(exportFolder());
        const ExportResult result = runExport();
        QVERIFY(result.done);
        QCOMPARE(result.exported, int(ids.size()));
        QCOMPARE(fx->ui.shown, QStringList{u"成功导出"_s + QString::number(ids.size()) + u"个产品"_s});
        QCOMPARE(progress.current, int(ids.size()));

        CsvTable table;
        QVERIFY(table.open(exportFolder(), u"product.csv"_s));
        const ExportKeys keys = fx->session.settings.exportKeys();
        QList<qint64> written;
        for (; !table.atEnd(); table.next())
            written.append(readRecord(table, &keys).text(u"id"_s).toLongLong());
        // Every ticked id must appear once, highest first.
        std::sort(ids.begin(), ids.end(), std::greater<>());
        QCOMPARE(written, ids);
    }

    // Values leave in a form that does not depend on the account's ids.
    void displayForms() {
        const Dict source = product(sampleIds.first());
        Dict row;
        exportRow(fx->session, source, row, nullptr);
        const List& fields = fx->session.settingsDoc.value(u"aliexpress_seller"_s).toList();
        // The row has three more keys than the site's field list; its first key is the list's
        // second entry and its last key is accname.
        QCOMPARE(row.count(), fields.count() + 3);
        QCOMPARE(row.keyAt(0), fields.at(1).toText());
        QCOMPARE(row.keyAt(row.count() - 1), u"accname"_s);

        const Dict& units = fx->session.basecache.value(u"unit"_s).toDict();
        // Unit and category go out as the display text the caches hold for the stored code, and
        // that text must not be empty.
        QCOMPARE(row.text(u"unit"_s), units.text(source.text(u"unit"_s)));
        QVERIFY(!row.text(u"unit"_s).isEmpty());
        QCOMPARE(row.text(u"cate"_s), fx->session.cateCache.text(source.text(u"cate"_s)));
        QVERIFY(!row.text(u"cate"_s).isEmpty());
        // keywords becomes a three-entry JSON array whose second entry is the product's k1.
        const List keywords = json::parse(row.text(u"keywords"_s)).toList();
        QCOMPARE(keywords.count(), 3);
        QCOMPARE(keywords.at(1).toText(), source.text(u"k1"_s));
        const Dict attrs = json::parseDict(row.text(u"attr"_s));
        QVERIFY(!attrs.isEmpty());
        // The first exported attribute key is not a key of the stored attributes, so attributes
        // leave under names rather than ids.
        QVERIFY(!json::parseDict(source.text(u"attr"_s)).contains(attrs.keyAt(0))); // names, not ids
        QCOMPARE(row.text(u"price"_s), source.text(u"price"_s));
    }

    void descriptionPictures() {
        QFile::copy(fx->session.path(u"data/sys.jpg"_s), fx->session.path(u"image/test/LOCAL001.jpg"_s));
        QFile::copy(fx->session.path(u"data/sys.jpg"_s), fx->dir.path() + u"/secret.jpg"_s);
        Dict source{{u"id"_s, u"9"_s},
                    {u"name1"_s, u"x"_s},
                    {u"des"_s, u"<p><img src=\"LOCAL001.jpg\" /><img src='http://ae01.alicdn.com/R.jpg'>"
                               u"<img src=\"../../secret.jpg\"><img src=\"missing.jpg\"></p>"_s}};
        const QString images = fx->dir.path() + u"/images"_s;
        QVERIFY(QDir().mkpath(images));
        // Takes the account's picture folder as source and the images folder as target; exportRow
        // hands it the pictures it finds, and finish is called before the folder is checked.
        ExportPictures pictures(fx->session.path(u"image/test/"_s), images);
        Dict row;
        exportRow(fx->session, source, row, &pictures);
        pictures.finish();
        // Of the four img sources, only the local picture is copied; the remote URL, the ../../
        // path and the missing name leave no file.
        QCOMPARE(QDir(images).entryList(QDir::Files), QStringList{u"LOCAL001.jpg"_s});
    }

    // A picture named again (by another product, or with blanks around it) is
    // copied once, over a stale file of an earlier export; a name that leads
    // elsewhere or names no picture copies nothing.
    void picturesOfAnExport() {
        const QString source = fx->session.path(u"image/test/SHARED01.jpg"_s);
        QVERIFY(QFile::copy(fx->session.path(u"data/sys.jpg"_s), source));
        const QString images = fx->dir.path() + u"/images"_s;
        QVERIFY(QDir().mkpath(images));
        // A stale SHARED01.jpg with other content is placed in the target first, so the final byte
        // comparison shows it was overwritten.
        QFile stale(images + u"/SHARED01.jpg"_s);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("left by an earlier export, longer than nothing");
        stale.close();

        ExportPictures pictures(fx->session.path(u"image/test/"_s), images);
        pictures.add(u"SHARED01.jpg"_s);
        // The same name padded with spaces counts as the same picture and adds no second copy.
        pictures.add(u" SHARED01.jpg "_s);
        pictures.add(u"SHARED01.jpg"_s);
        // Leads out of the source folder, so nothing is copied for it.
        pictures.add(u"../sys.jpg"_s);
        pictures.add(u"NOSUCH01.jpg"_s);
        pictures.finish();

        QCOMPARE(QDir(images).entryList(QDir::Files), QStringList{u"SHARED01.jpg"_s});
        QCOMPARE(readBytes(images + u"/SHARED01.jpg"_s), readBytes(source));
    }
};

QTEST_GUILESS_MAIN(TestProductExport)
#include "tst_productexport.moc"
