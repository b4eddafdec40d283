/*
 * Tests the product import command, mostly by round trips. Products are exported with
 * exportProductsTo, then the session either stays in the same account or switches to a fresh one.
 * importProducts or importProductsFrom then reads the file back. RecordingGrid and
 * RecordingProgress capture what the command asks of the grid and the progress display, and the
 * fixture's UI queue supplies the chosen file path. writeFile builds product files by hand with
 * the program's title row and any export keys, so tests can feed hand-made, wrongly keyed or
 * malformed input. init adds a collected product whose description shows a local picture, so every
 * test starts with six products.
 */
#include "accounts/accounts.h"
#include "backoffice/picturestore.h"
#include "productlist/celltext.h"
#include "productlist/gridfixture.h"
#include "productlist/productexport.h"
#include "productlist/productimport.h"
#include "productlist/productlist.h"
#include "startup/command.h"
#include "storage/csv.h"
#include "storage/csvtable.h"
#include "storage/files.h"
#include "storage/queries.h"
#include "support/smalldisk.h"

#include <QDir>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>

using namespace velmora;
using namespace velmora::test;
using namespace Qt::StringLiterals;

namespace {

// Counts what the import asks of the grid.
class RecordingGrid : public GridHooks {
public:
    // Calls in the order made; intoAnotherAccountAddsAll expects clearFilter, then refreshBasedic,
    // then loadData.
    QStringList calls;
    void clearFilter() override { calls.append(u"clearFilter"_s); }
    void refreshBasedic() override { calls.append(u"refreshBasedic"_s); }
    void loadData() override { calls.append(u"loadData"_s); }
};

// Returns the whole file, or an empty array when the file cannot be opened.
QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Description of the product that init adds; its img names a picture in the account's folder that
// is not listed in pic, so the import must find it in the description.
const QString collectedDes = u"<p>Hand made.</p><p><img src=\"DESC0001.jpg\" /></p>"_s;

} // namespace

class TestProductImport : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<GridFixture> fx;
    RecordingProgress progress;
    RecordingGrid grid;
    // The six product ids after init, in productIds order.
    QList<qint64> sourceIds;
    // Export keys of a fresh Settings, used to scramble files written by hand; the tests expect
    // the import to read such files as plain text.
    ExportKeys keys = Settings().exportKeys();

    CommandContext context() { return CommandContext{fx->session, fx->ui, progress, grid}; }
    // The four caches cellText needs to render a cell, taken from the live session, so they
    // reflect the last refreshBasedic.
    GridCaches gridCaches() const {
        return {fx->session.basecache, fx->session.cateCache, fx->session.attrnamecache,
                fx->session.attrvaluecache};
    }
    QString exportFolder() const { return fx->dir.path() + u"/out/Products"_s; }
    QString exportedFile() const { return exportFolder() + u"/product.csv"_s; }

    // Every product of the current account, read one at a time in productIds order.
    QList<Dict> products() {
        QList<Dict> all;
        for (qint64 id : productIds(fx->session.prodConn, ProductFilter())) {
            RecordSet rs = productById(fx->session.prodConn, id);
            all.append(readRecord(rs));
        }
        return all;
    }
    // Finds a product by title, since an import into another account may give new ids; returns an
    // empty Dict when no title matches.
    Dict productTitled(const QList<Dict>& list, const QString& title) {
        for (const Dict& p : list)
            if (p.text(u"name1"_s) == title) return p;
        return {};
    }
    void exportAll() {
        CommandContext cx = context();
        // Exports all six products into exportFolder without asking for a folder.
        QVERIFY(exportProductsTo(cx, exportFolder(), sourceIds).done);
    }
    ImportResult importFile(const QString& path) {
        // The queued path becomes the answer to the file dialog, so the command reads it as the
        // chosen file.
        fx->ui.fileAnswers.enqueue(path);
        CommandContext cx = context();
        return importProducts(cx);
    }
    // Saves a new account row beside the existing ones, makes it current, and reloads the caches.
    // The new account must start with no products, which the last check enforces.
    void switchToNewAccount(const QString& name) {
        QList<AccountRow> rows = loadAccounts(fx->session.sysConn);
        rows.append(AccountRow{name, u"pw"_s, false, false});
        QVERIFY(saveAccounts(fx->session, rows).contains(name));
        fx->session.curAccount = name;
        QVERIFY(changeA(fx->session));
        ProductList(fx->session).refreshBasedic();
        QVERIFY(products().isEmpty());
    }

    // A product file written by hand: the program's title row, then the rows
    // (column name -> plain text), each field scrambled with the given keys.
    QString writeFile(const QString& folder, const QList<Dict>& rows, const ExportKeys& withKeys,
                      const QString& name = u"product.csv"_s) {
        // The image folder is created even when no picture is written, so the file sits in a
        // folder shaped like an export.
        QDir().mkpath(folder + u"/image"_s);
        const QList<csv::Row> header = csv::parse(csv::readFile(fx->session.path(u"data/product.csv"_s)));
        // Field order comes from the product.csv entry of schema.ini rather than from the title
        // row, so each Dict is written in the order the reader expects.
        const QStringList columns =
            readCsvLayout(QString::fromLatin1(readBytes(fx->session.path(u"data/schema.ini"_s))),
                          u"product.csv"_s)
                .columns;
        // The title row is written as it is, not scrambled, as an export writes it.
        QString text = csv::line(header.first().fields);
        for (const Dict& row : rows) {
            QStringList fields;
            for (const QString& column : columns)
                fields.append(scrambleExported(row.text(column), withKeys));
            text += csv::line(fields);
        }
        csv::writeFile(folder + u'/' + name, text, false);
        return folder + u'/' + name;
    }

private Q_SLOTS:
    void init() {
        fx = std::make_unique<GridFixture>();
        QVERIFY(fx->ready);
        ProductList(fx->session).refreshBasedic();
        progress = RecordingProgress();
        // Reset with the progress, so one test's grid calls never reach the next.
        grid = RecordingGrid();
        // The five samples and a collected one whose description shows a local picture.
        QVERIFY(
            QFile::copy(fx->session.path(u"data/sys.jpg"_s), fx->session.path(u"image/test/DESC0001.jpg"_s)));
        // The first sample is copied without its id, so saveProduct stores it as a new product.
        // Its empty pic list leaves the description picture as its only picture.
        const Dict sample = products().first();
        Dict collected = sample;
        collected.remove(u"id"_s);
        collected.set(u"name1"_s, u"Collected wooden spoon"_s);
        collected.set(u"des"_s, collectedDes);
        collected.set(u"pic"_s, u"[]"_s);
        QVERIFY(saveProduct(fx->session.prodConn, QString(), collected, false) > 0);
        sourceIds = productIds(fx->session.prodConn, ProductFilter());
        // The five samples plus the collected product.
        QCOMPARE(sourceIds.size(), 6);
    }
    void cleanup() { fx.reset(); }

    // With no file queued, the command returns without a message, progress or grid calls.
    void cancelledFileDialog() {
        CommandContext cx = context();
        const ImportResult result = importProducts(cx);
        QVERIFY(!result.done);
        QVERIFY(fx->ui.shown.isEmpty());
        QVERIFY(progress.captions.isEmpty());
        QVERIFY(grid.calls.isEmpty());
    }

    void intoAnotherAccountAddsAll() {
        exportAll();
        const QList<Dict> before = products();
        switchToNewAccount(u"other"_s);
        const ImportResult result = importFile(exportedFile());
        QCOMPARE(fx->ui.shown.last(), u"成功导入6个产品"_s);
        QCOMPARE(result.imported, 6);
        QCOMPARE(progress.title, u"正在导入产品，请稍候…"_s);
        QCOMPARE(progress.total, 6);
        QVERIFY(!progress.running);
        // The grid is touched only after the import, in this order.
        QCOMPARE(grid.calls, (QStringList{u"clearFilter"_s, u"refreshBasedic"_s, u"loadData"_s}));

        const QList<Dict> after = products();
        QCOMPARE(after.size(), 6);
        // These fields must come back unchanged; price, attributes and freight template are
        // checked separately because they may be converted for the other account.
        const QStringList compared{u"name1"_s, u"k1"_s,     u"k2"_s,  u"k3"_s,      u"cate"_s,
                                   u"unit"_s,  u"weight"_s, u"pic"_s, u"summary"_s, u"url"_s};
        for (const Dict& source : before) {
            const Dict copy = productTitled(after, source.text(u"name1"_s));
            QVERIFY2(!copy.isEmpty(), qPrintable(source.text(u"name1"_s)));
            for (const QString& field : compared)
                QVERIFY2(copy.text(field) == source.text(field),
                         qPrintable(field + u": "_s + copy.text(field) + u" / "_s + source.text(field)));
            // The price tiers come back as the numbers they were; the other
            // account has no freight templates, so the freight settings stay.
            QCOMPARE(json::parse(copy.text(u"price"_s)), json::parse(source.text(u"price"_s)));
            // Unit attributes come back under their own keys.
            const Dict sourceAttributes = json::parseDict(source.text(u"attr"_s));
            const Dict copyAttributes = json::parseDict(copy.text(u"attr"_s));
            for (const QString& key : sourceAttributes.keys()) {
                // Only attribute keys starting with u must match exactly.
                if (key.startsWith(u'u')) QCOMPARE(copyAttributes.value(key), sourceAttributes.value(key));
            }
            QCOMPARE(copy.text(u"shiptemp"_s), QString());
            // Each picture listed in pic was copied from the old account's picture folder to the
            // new one's.
            const Value pictures = json::parse(source.text(u"pic"_s));
            for (const Value& name : pictures.toList().items())
                QCOMPARE(readBytes(fx->session.path(u"image/other/"_s + name.toText())),
                         readBytes(fx->session.path(u"image/test/"_s + name.toText())));
        }
        const Dict collected = productTitled(after, u"Collected wooden spoon"_s);
        // The description keeps the picture name, and the picture was copied even though pic does
        // not list it.
        QVERIFY(collected.text(u"des"_s).contains(u"DESC0001.jpg"_s));
        QCOMPARE(readBytes(fx->session.path(u"image/other/DESC0001.jpg"_s)),
                 readBytes(fx->session.path(u"image/test/DESC0001.jpg"_s)));
    }

    // Each committed group of rows is told with the rows handled so far, and
    // at that moment another connection to the file sees them all saved.
    void committedGroupsAreTold_data() {
        // Rows are committed in groups of 2000: 4500 rows are reported at 2000, 4000 and at the
        // final 4500.
        QTest::addColumn<int>("rows");
        QTest::addColumn<QList<int>>("told");
        QTest::newRow("one row") << 1 << QList<int>{1};
        QTest::newRow("one full group") << 2000 << QList<int>{2000};
        QTest::newRow("two groups and a rest") << 4500 << QList<int>{2000, 4000, 4500};
    }
    void committedGroupsAreTold() {
        QFETCH(int, rows);
        QFETCH(QList<int>, told);
        switchToNewAccount(u"other"_s);
        QList<Dict> fileRows;
        for (int i = 1; i <= rows; ++i)
            fileRows.append(Dict{{u"name1"_s, QString(u"Committed row "_s + QString::number(i))}});
        const QString path = writeFile(fx->dir.path() + u"/in"_s, fileRows, keys);

        // A second connection to the same database file; counting through it inside the callback
        // shows each group was committed before it was reported.
        Database reader;
        QVERIFY(openDatabase(reader, fx->session.prodConn.path(), fx->session.dbPassword()));
        QList<int> done;
        QList<qint64> seen;
        QList<int> totals;
        CommandContext cx = context();
        const ImportResult result = importProductsFrom(cx, path, [&](int rowsDone, int rowsTotal) {
            done.append(rowsDone);
            totals.append(rowsTotal);
            // The new account starts empty, so this count equals the rows saved so far.
            seen.append(countProducts(reader, ProductFilter()));
        });
        QCOMPARE(result.imported, rows);
        QCOMPARE(done, told);
        // Every report carries the full row count as its total.
        QCOMPARE(totals, QList<int>(told.size(), rows));
        QCOMPARE(seen, QList<qint64>(told.cbegin(), told.cend()));
    }

    // A product file that takes no writes: the message names the file and
    // what failed, nothing counts as imported or committed, and no row is
    // blamed.
    void readOnlyProductFile() {
        switchToNewAccount(u"other"_s);
        QList<Dict> fileRows;
        for (int i = 1; i <= 5; ++i)
            fileRows.append(Dict{{u"name1"_s, QString(u"Read-only row "_s + QString::number(i))}});
        const QString path = writeFile(fx->dir.path() + u"/in"_s, fileRows, keys);
        // query_only makes the session's connection refuse writes, so the first save fails.
        QVERIFY(fx->session.prodConn.exec(u"pragma query_only = 1"_s));
        QList<int> done;
        CommandContext cx = context();
        const ImportResult result =
            importProductsFrom(cx, path, [&](int rowsDone, int) { done.append(rowsDone); });
        QVERIFY(!result.done);
        QCOMPARE(result.imported, 0);
        QCOMPARE(result.skipped, 0);
        QVERIFY(done.isEmpty());
        // The message names the database path and the database's error text, then still reports
        // zero imported.
        QCOMPARE(fx->ui.shown.last(), u"无法保存到数据文件："_s + fx->session.prodConn.path() +
                                          u"（attempt to write a readonly database）\n成功导入0个产品"_s);
        QVERIFY(fx->session.prodConn.exec(u"pragma query_only = 0"_s));
        QVERIFY(products().isEmpty());
    }

    // The account's picture folder on a full disk: the message names the
    // picture that could not be written and says why, nothing counts as
    // imported, and the pictures the import did copy are removed again.
    void picturesOntoAFullDisk() {
        switchToNewAccount(u"other"_s);
        const QString pictures = pictureFolder(fx->session.programFolder, u"other"_s);
        QVERIFY(QDir().mkpath(pictures));
        // When SmallDisk cannot mount, the test is skipped with SmallDisk's reason.
        const test::SmallDisk disk(pictures, 64);
        if (!disk.mounted()) QSKIP(qPrintable(disk.why()));

        const QString folder = fx->dir.path() + u"/in"_s;
        QList<Dict> rows;
        QVERIFY(QDir().mkpath(folder + u"/image"_s));
        for (int i = 1; i <= 3; ++i) {
            const QString name = u"FULL000%1.jpg"_s.arg(i);
            QFile picture(folder + u"/image/"_s + name);
            QVERIFY(picture.open(QIODevice::WriteOnly));
            // A JPEG start marker plus 40 KiB of filler per picture, enough that the copies run
            // the small disk out of space, as the expected message requires.
            picture.write(QByteArray("\xFF\xD8\xFF\xE0") + QByteArray(40 * 1024, 'p'));
            rows.append(Dict{{u"name1"_s, u"Full disk row %1"_s.arg(i)}, {u"pic"_s, u"[\"%1\"]"_s.arg(name)}});
        }
        const QString file = writeFile(folder, rows, keys);
        CommandContext cx = context();
        const ImportResult result = importProductsFrom(cx, file);
        QVERIFY(!result.done);
        QCOMPARE(result.imported, 0);
        static const QRegularExpression told(u"^无法写入(.+)：磁盘空间不足\n成功导入0个产品$"_s);
        const QRegularExpressionMatch match = told.match(fx->ui.shown.last());
        QVERIFY2(match.hasMatch(), qPrintable(fx->ui.shown.last()));
        // The named file must be one of the three pictures in the account's own folder.
        QVERIFY2(match.captured(1).startsWith(pictures + u"FULL000"_s), qPrintable(match.captured(1)));
        QVERIFY(products().isEmpty());
        // Hidden files are listed too, so no partly written picture may remain.
        QCOMPARE(QDir(pictures).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void intoTheSameAccountUpdatesInPlace() {
        exportAll();
        // The account's own export is imported back into the same account.
        const ImportResult result = importFile(exportedFile());
        QCOMPARE(fx->ui.shown.last(), u"成功导入6个产品"_s);
        QCOMPARE(result.imported, 6);
        // The id list is unchanged: own rows update their products instead of adding new ones.
        QCOMPARE(productIds(fx->session.prodConn, ProductFilter()), sourceIds);
    }

    // Attribute values the seller typed come back into another account as
    // they were: a free-text attribute of its own ("o" key) and the typed
    // value of a check list (a value without id) beside chosen ids.
    void typedAttributesComeBack_data() {
        QTest::addColumn<QString>("attr");
        QTest::newRow("free-text attribute")
            << u"{\"s200000171\":\"200000702\",\"o200000175\":\"Happy birthday\"}"_s;
        // The text before ||| is a chosen id and the text after it is typed text.
        QTest::newRow("typed value beside a chosen id")
            << u"{\"s200000173\":\"200000722|||Bohemian(波西米亚)\"}"_s;
        QTest::newRow("typed value alone") << u"{\"s200000173\":\"Bohemian(波西米亚)\"}"_s;
        QTest::newRow("earrings sample")
            << u"{\"s200000171\":\"200000702\",\"s200000172\":\"200000711\","
               u"\"s200000173\":\"200000722|||Bohemian(波西米亚)\",\"s200000174\":\"200000732\","
               u"\"o200000175\":\"Happy birthday\"}"_s;
    }
    void typedAttributesComeBack() {
        QFETCH(QString, attr);
        Dict source = products().first();
        source.remove(u"id"_s);
        source.set(u"name1"_s, u"Pearl drops with a gift message"_s);
        source.set(u"cate"_s, u"300004002"_s); // Drop Earrings
        // Stored through parseDict and toJson, so the later plain string comparison with the copy
        // compares the same JSON form.
        source.set(u"attr"_s, json::toJson(json::parseDict(attr)));
        source.set(u"custom"_s, json::toJson(json::parseDict(u"{\"Earring Length\":\"4.5 cm\"}"_s)));
        const qint64 id = saveProduct(fx->session.prodConn, QString(), source, false);
        QVERIFY(id > 0);
        // Refreshed after saving so the caches know this product before its attribute cell is
        // rendered.
        ProductList(fx->session).refreshBasedic();
        // The grid's attribute cell before export; the copy in the other account must render the
        // same text.
        const QString sourceCell = cellText(u"attr"_s, source, gridCaches());
        CommandContext cx = context();
        QVERIFY(exportProductsTo(cx, exportFolder(), {id}).done);

        switchToNewAccount(u"other"_s);
        QCOMPARE(importFile(exportedFile()).imported, 1);
        ProductList(fx->session).refreshBasedic();
        const Dict copy = productTitled(products(), source.text(u"name1"_s));
        QCOMPARE(copy.text(u"attr"_s), source.text(u"attr"_s));
        QCOMPARE(copy.text(u"custom"_s), source.text(u"custom"_s));
        QCOMPARE(cellText(u"attr"_s, copy, gridCaches()), sourceCell);
    }

    // Weights in kilograms go out and come back to the gram.
    void weightsComeBackToTheGram() {
        Dict source = products().first();
        source.remove(u"id"_s);
        source.set(u"name1"_s, u"Brass bell weighed to the gram"_s);
        // 0.467 kg is 467 g; export and import must keep all three decimals.
        source.set(u"weight"_s, u"0.467"_s);
        source.set(u"customweight"_s, u"Y"_s);
        // 0.125 kg is 125 g.
        source.set(u"addweight"_s, u"0.125"_s);
        const qint64 id = saveProduct(fx->session.prodConn, QString(), source, false);
        QVERIFY(id > 0);
        CommandContext cx = context();
        QVERIFY(exportProductsTo(cx, exportFolder(), {id}).done);

        switchToNewAccount(u"other"_s);
        QCOMPARE(importFile(exportedFile()).imported, 1);
        const Dict copy = productTitled(products(), source.text(u"name1"_s));
        QCOMPARE(copy.text(u"weight"_s), u"0.467"_s);
        QCOMPARE(copy.text(u"addweight"_s), u"0.125"_s);
    }

    // Rows of this account whose products are gone (a copy of the program
    // folder without them, an import interrupted and run again) come back
    // under their own ids, newest first as exported: none is taken for
    // another row's product and written over.
    void missingOwnProductsComeBackUnderTheirIds() {
        // The site id from the settings document; rows carrying it together with the current
        // account name count as this account's own.
        const QString site = fx->session.settingsDoc.text(u"id"_s);
        QVERIFY(!site.isEmpty());
        // Ids one and two above the newest existing product, so neither exists yet. They are
        // listed newest first, as an export writes them.
        const qint64 newest = *std::max_element(sourceIds.cbegin(), sourceIds.cend());
        QList<Dict> rows;
        for (qint64 id : {newest + 2, newest + 1})
            rows.append(Dict{{u"name1"_s, QString(u"Returning product "_s + QString::number(id))},
                             {u"id"_s, QString::number(id)},
                             {u"site"_s, site},
                             {u"accname"_s, fx->session.curAccount}});
        const ImportResult result = importFile(writeFile(fx->dir.path() + u"/in"_s, rows, keys));
        QCOMPARE(result.imported, 2);
        for (qint64 id : {newest + 1, newest + 2}) {
            RecordSet rs = productById(fx->session.prodConn, id);
            QCOMPARE(readRecord(rs).text(u"name1"_s), u"Returning product "_s + QString::number(id));
        }
        // Two products added and none written over.
        QCOMPARE(productIds(fx->session.prodConn, ProductFilter()).size(), sourceIds.size() + 2);
    }

    // Exported by this program but from another account: added beside the originals.
    void fromAnotherAccountOfThisProgramIsAdded() {
        // Same id as an existing product but another accname, so it is added as a seventh product
        // and the original keeps its title.
        Dict row{{u"name1"_s, u"Bamboo cup"_s},
                 {u"id"_s, QString::number(sourceIds.first())},
                 {u"site"_s, u"aliexpress_seller"_s},
                 {u"accname"_s, u"someoneelse"_s}};
        const QString file = writeFile(fx->dir.path() + u"/in"_s, {row}, keys);
        importFile(file);
        QCOMPARE(fx->ui.shown, QStringList{u"成功导入1个产品"_s});
        QCOMPARE(productIds(fx->session.prodConn, ProductFilter()).size(), 7);
        RecordSet rs = productById(fx->session.prodConn, sourceIds.first());
        QVERIFY(readRecord(rs).text(u"name1"_s) != u"Bamboo cup"_s);
    }

    // Other keys give garbage text, never a crash; titles become unreadable.
    void otherExportKeysReadAsGarbage() {
        ExportKeys other = keys;
        // With other keys the fields read back as garbage; the row is either imported with that
        // text or skipped, and the real title never appears.
        other.first = u"another first key"_s;
        other.second = u"another second key"_s;
        Dict row{{u"name1"_s, u"Bamboo cup with lid"_s},
                 {u"cate"_s, u"Home & Garden"_s},
                 {u"price"_s, u"{}"_s},
                 {u"keywords"_s, u"[\"cup\"]"_s},
                 {u"attr"_s, u"{\"Material\":\"Bamboo\"}"_s}};
        const QString file = writeFile(fx->dir.path() + u"/in"_s, {row}, other);
        const ImportResult result = importFile(file);
        QVERIFY(result.done);
        // The file has one data row, so it counts exactly once, as imported or as skipped.
        QCOMPARE(result.imported + result.skipped, 1);
        for (const Dict& p : products())
            QVERIFY(p.text(u"name1"_s) != u"Bamboo cup with lid"_s);
    }

    void hostileFolder_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("added");
        QTest::newRow("path traversal picture names")
            << u"traversal"_s << u"成功导入1个产品，忽略4个不安全的图片名"_s << 1;
        QTest::newRow("title too long for its column")
            << u"longtitle"_s << u"成功导入1个产品，跳过1行无法导入的数据"_s << 1;
        QTest::newRow("field beyond the reader's limit")
            << u"huge"_s << u"成功导入1个产品，跳过1行无法导入的数据"_s << 1;
        QTest::newRow("unclosed quote") << u"quote"_s << u"成功导入1个产品，跳过1行无法导入的数据"_s << 1;
        QTest::newRow("row without a title")
            << u"notitle"_s << u"成功导入1个产品，跳过1行无法导入的数据"_s << 1;
        QTest::newRow("wrong column set")
            << u"columns"_s << u"所选文件不是导出的产品文件，没有导入任何产品"_s << 0;
        QTest::newRow("not a CSV file")
            << u"picture"_s << u"所选文件不是导出的产品文件，没有导入任何产品"_s << 0;
        QTest::newRow("empty file") << u"empty"_s << u"所选文件不是导出的产品文件，没有导入任何产品"_s << 0;
    }
    void hostileFolder() {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QFETCH(int, added);
        // Two levels below in, so a name starting with ../../ taken relative to this folder would
        // reach the secret picture placed in in.
        const QString folder = fx->dir.path() + u"/in/deep/folder"_s;
        // A readable file outside the import folder that a path could reach.
        QVERIFY(QDir().mkpath(fx->dir.path() + u"/in"_s));
        QVERIFY(QFile::copy(fx->session.path(u"data/sys.jpg"_s), fx->dir.path() + u"/in/secret.jpg"_s));
        const Dict good{{u"name1"_s, u"Bamboo cup"_s}};
        QString file;
        if (kind == u"traversal"_s) {
            Dict row{{u"name1"_s, u"Sneaky"_s},
                     {u"pic"_s, u"[\"../../secret.jpg\",\"/etc/passwd\"]"_s},
                     {u"des"_s, u"<img src=\"../../secret.jpg\"><img src=\"C:secret.jpg\">"_s}};
            file = writeFile(folder, {row}, keys);
        } else if (kind == u"longtitle"_s) {
            // 129 characters are too long for the title column; that row is skipped and the good
            // row still imports.
            file = writeFile(folder, {Dict{{u"name1"_s, QString(129, u'x')}}, good}, keys);
        } else if (kind == u"huge"_s) {
            // A 5 MiB description is beyond the reader's field limit; that row is skipped and the
            // good row still imports.
            file = writeFile(folder,
                             {Dict{{u"name1"_s, u"Big"_s}, {u"des"_s, QString(5 * 1024 * 1024, u'a')}}, good},
                             keys);
        } else if (kind == u"quote"_s) {
            file = writeFile(folder, {good}, keys);
            // Adds a line whose opening quote never closes, after the good row.
            csv::writeFile(file, u"\"never closed,x\r\n"_s, true);
        } else if (kind == u"notitle"_s) {
            // A row without name1 is skipped.
            file = writeFile(folder, {Dict{{u"des"_s, u"<p>no title</p>"_s}}, good}, keys);
        } else if (kind == u"columns"_s) {
            QDir().mkpath(folder);
            file = folder + u"/product.csv"_s;
            // Two columns that do not match the layout, so the whole file is rejected and nothing
            // is imported.
            csv::writeFile(file, csv::line({u"name"_s, u"price"_s}) + csv::line({u"Bamboo cup"_s, u"3"_s}),
                           false);
        } else if (kind == u"picture"_s) {
            QDir().mkpath(folder);
            file = folder + u"/photo.jpg"_s;
            QVERIFY(QFile::copy(fx->session.path(u"data/sys.jpg"_s), file));
        } else {
            QDir().mkpath(folder);
            file = folder + u"/product.csv"_s;
            // An empty file is rejected with the same message as a wrong one.
            csv::writeFile(file, QString(), false);
        }
        importFile(file);
        // Exactly one message must be shown: the summary, with no error before it.
        QCOMPARE(fx->ui.shown, QStringList{message});
        QCOMPARE(productIds(fx->session.prodConn, ProductFilter()).size(), sourceIds.size() + added);
        // Nothing from outside the import folder reached the account's pictures.
        QVERIFY(!QFileInfo::exists(fx->session.path(u"image/test/secret.jpg"_s)));
        QVERIFY(!QFileInfo::exists(fx->session.path(u"image/secret.jpg"_s)));
        // The passwd name from the absolute path was not copied either.
        QVERIFY(!QFileInfo::exists(fx->session.path(u"image/test/passwd"_s)));
    }
};

QTEST_GUILESS_MAIN(TestProductImport)
#include "tst_productimport.moc"
