// Exported product files hold no cell a spreadsheet would run as a formula,
// and they, as well as files written before, import back to the same products.

#include "common/scrambler.h"
#include "productlist/gridfixture.h"
#include "productlist/productexport.h"
#include "productlist/productimport.h"
#include "productlist/productlist.h"
#include "startup/command.h"
#include "storage/csv.h"
#include "storage/csvtable.h"
#include "storage/queries.h"

#include <QDir>
#include <QSet>
#include <QTest>

using namespace velmora;
using namespace velmora::test;
using namespace Qt::StringLiterals;

namespace {

// Read once from a default Settings; scrambledOnly applies the first key and then the second, and
// plainOf undoes them in the reverse order.
const ExportKeys keys = Settings().exportKeys();

// The exported form of a text as files had it before: scrambled only.
QString scrambledOnly(const QString& text) {
    return scramble(scramble(text, keys.first, keys.suffix), keys.second, keys.suffix);
}

// The plain text whose scrambled-only form is the given cell.
QString plainOf(const QString& cell) {
    return descramble(descramble(cell, keys.first, keys.suffix), keys.second, keys.suffix);
}

// A cell a spreadsheet would run; the crafted-formula row uses the title whose scrambled-only form
// is exactly this text.
const QString hyperlink = u"=HYPERLINK(\"http://evil.example/x\",\"Invoice\")"_s;

// The columns whose text is the product's title in these tests.
const QStringList titleFields{u"name1"_s, u"k1"_s, u"summary"_s};

} // namespace

class TestFormulaCells : public QObject {
    Q_OBJECT

private:
    // Rebuilt in init and dropped in cleanup, so each test works on a fresh copy of the staged
    // folders.
    std::unique_ptr<GridFixture> fx;
    RecordingProgress progress;
    NoGrid grid;

    // The context borrows the fixture's session and interaction, so it must not outlive fx.
    CommandContext context() { return CommandContext{fx->session, fx->ui, progress, grid}; }
    QString folder() const { return fx->dir.path() + u"/out"_s; }

    // The same title goes into every title field so that the import can be checked on each of
    // them.
    qint64 addProduct(const QString& title) {
        Dict record;
        for (const QString& field : titleFields)
            record.set(field, title);
        return saveProduct(fx->session.prodConn, QString(), record, false);
    }
    // Overwrites the titles, so that only the import can bring them back.
    void blankTitles(qint64 id) {
        for (const QString& field : titleFields)
            QVERIFY(fx->session.prodConn.exec(u"update prod set "_s + field + u"='overwritten' where id=?"_s, {id}));
    }
    // Returns trimmed text, or an empty string when no product has that id.
    QString text(qint64 id, const QString& field) {
        RecordSet rs = productById(fx->session.prodConn, id);
        return rs.count() ? rs.text(field).trimmed() : QString();
    }
    QList<QStringList> dataRows(const QString& file) {
        QList<QStringList> rows;
        for (const csv::Row& row : csv::parse(csv::readFile(file)))
            rows.append(row.fields);
        // The first parsed row holds the column titles.
        if (!rows.isEmpty()) rows.removeFirst(); // titles
        return rows;
    }

private Q_SLOTS:
    void init() {
        fx = std::make_unique<GridFixture>();
        QVERIFY(fx->ready);
        ProductList(fx->session).refreshBasedic();
    }
    void cleanup() { fx.reset(); }

    void exportThenImport_data() {
        QTest::addColumn<QString>("title");
        // The rows are chosen so that the unguarded scrambled title begins with each formula
        // character, with an apostrophe before one, and with an apostrophe alone.
        QTest::addColumn<QString>("scrambledStart"); // how the scrambled title alone starts
        QTest::newRow("X becomes +") << u"Xiaomi Redmi Note 12 Pro"_s << u"+"_s;
        QTest::newRow("Z becomes -") << u"Zinc alloy ring"_s << u"-"_s;
        QTest::newRow("j becomes =") << u"jade bracelet for women"_s << u"="_s;
        QTest::newRow("m becomes @") << u"magnetic charging cable"_s << u"@"_s;
        QTest::newRow("apostrophe before a formula") << u"TPU phone case"_s << u"'@"_s;
        QTest::newRow("apostrophe alone") << u"Tea cup"_s << u"'"_s;
        QTest::newRow("crafted formula") << plainOf(hyperlink) << hyperlink;
    }
    void exportThenImport() {
        QFETCH(QString, title);
        QFETCH(QString, scrambledStart);
        // Confirms that the row really produces the start it names before anything is exported.
        QVERIFY(scrambledOnly(title).startsWith(scrambledStart));
        const qint64 id = addProduct(title);
        QVERIFY(id > 0);

        CommandContext cx = context();
        const ExportResult exported = exportProductsTo(cx, folder(), {id});
        QCOMPARE(exported.exported, 1);
        const QList<QStringList> rows = dataRows(folder() + u"/product.csv"_s);
        QCOMPARE(rows.size(), 1);
        for (const QString& cell : rows.first())
            QVERIFY2(!csv::startsLikeFormula(cell), qPrintable(cell));
        // Leading apostrophes are stripped and the rest is tested: "'@" leaves "@", which is
        // guarded, so the cell carries one extra apostrophe; "'" leaves nothing, so the cell is
        // the scrambled text as it stands.
        const bool guarded = csv::startsLikeFormula(scrambledStart.mid(scrambledStart.lastIndexOf(u'\'') + 1));
        QVERIFY(rows.first().contains(guarded ? u'\'' + scrambledOnly(title) : scrambledOnly(title)));

        // Overwriting the titles means only the import can bring them back.
        blankTitles(id);
        const ImportResult imported = importProductsFrom(cx, folder() + u"/product.csv"_s);
        QCOMPARE(imported.imported, 1);
        QCOMPARE(imported.skipped, 0);
        for (const QString& field : titleFields)
            QCOMPARE(text(id, field), title);
        // The total stays at 6, which shows the import updated the exported product instead of
        // adding a copy.
        QCOMPARE(countProducts(fx->session.prodConn, ProductFilter()), qint64(6));
    }

    // A file exported before cells were guarded holds cells that start like
    // formulas and cells of apostrophes before such a start: both read as
    // they stand.
    void fileWrittenBeforeTheGuard() {
        // These titles give old cells that start with "+", with "'@" and with an apostrophe alone.
        const QStringList titles{u"Xiaomi Redmi Note 12 Pro"_s, u"TPU phone case"_s, u"Tea cup"_s};
        QList<qint64> ids;
        for (const QString& title : titles)
            ids.append(addProduct(title));
        CommandContext cx = context();
        QCOMPARE(exportProductsTo(cx, folder(), ids).exported, 3);

        // The same file as the program wrote it before: every cell scrambled only.
        const QString file = folder() + u"/product.csv"_s;
        QList<csv::Row> rows = csv::parse(csv::readFile(file));
        QString before = csv::line(rows.first().fields);
        QSet<QString> starts;
        for (qsizetype r = 1; r < rows.size(); ++r) {
            QStringList cells;
            for (const QString& cell : std::as_const(rows[r].fields)) {
                // descrambleExported reads a guarded cell back to plain text, and scrambling it
                // again without the guard rebuilds the old form; the first two characters are
                // collected to prove which starts occur.
                cells.append(scrambledOnly(descrambleExported(cell, keys)));
                starts.insert(cells.last().left(2));
            }
            before += csv::line(cells);
        }
        // The rebuilt file must hold both risky starts, or this test would prove nothing.
        QVERIFY(starts.contains(scrambledOnly(u"Xi"_s)) && scrambledOnly(u"Xi"_s).startsWith(u'+'));
        QVERIFY(starts.contains(u"'@"_s));
        QVERIFY(csv::writeFile(file, before, false));

        for (qint64 id : ids)
            blankTitles(id);
        // The import must take old cells as they stand, with no apostrophe stripped, for the
        // titles to come back.
        const ImportResult imported = importProductsFrom(cx, file);
        QCOMPARE(imported.imported, 3);
        for (qsizetype i = 0; i < ids.size(); ++i)
            QCOMPARE(text(ids.at(i), u"name1"_s), titles.at(i));
    }

    void cellForms_data() {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << u"abc"_s << u"abc"_s;
        QTest::newRow("empty") << QString() << QString();
        // formulaSafeCell adds one apostrophe when the cell, after any leading apostrophes, starts
        // with =, +, -, @, a tab or a carriage return.
        QTest::newRow("equals") << u"=1+1"_s << u"'=1+1"_s;
        QTest::newRow("plus") << u"+1"_s << u"'+1"_s;
        QTest::newRow("minus") << u"-1"_s << u"'-1"_s;
        QTest::newRow("at") << u"@SUM(A1)"_s << u"'@SUM(A1)"_s;
        QTest::newRow("tab") << u"\t=1"_s << u"'\t=1"_s;
        QTest::newRow("carriage return") << u"\r=1"_s << u"'\r=1"_s;
        // A lone leading apostrophe, or a formula sign later in the text, is left as is.
        QTest::newRow("apostrophe alone") << u"'abc"_s << u"'abc"_s;
        QTest::newRow("apostrophes before a formula") << u"''=1"_s << u"'''=1"_s;
        QTest::newRow("formula later") << u"a=1"_s << u"a=1"_s;
    }
    void cellForms() {
        QFETCH(QString, cell);
        QFETCH(QString, written);
        QCOMPARE(csv::formulaSafeCell(cell), written);
        QVERIFY(!csv::startsLikeFormula(written));
        // cellText removes exactly the apostrophe the guard added, so each cell survives the round
        // trip.
        QCOMPARE(csv::cellText(written), cell);
    }
};

QTEST_GUILESS_MAIN(TestFormulaCells)
#include "tst_formulacells.moc"
