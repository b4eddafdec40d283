// The kept source price travels with the product through an exported file:
// export, then import, gives it back; a file written before its columns
// imports with none.
#include "pricing/sourceprice.h"
#include "productlist/gridfixture.h"
#include "productlist/productexport.h"
#include "productlist/productimport.h"
#include "productlist/productlist.h"
#include "startup/command.h"
#include "storage/csv.h"
#include "storage/productfilter.h"
#include "storage/queries.h"

#include <QTest>

using namespace velmora;
using namespace velmora::test;
using namespace Qt::StringLiterals;

namespace {

const QString yuan = u"{\"\":[{\"min\":1,\"max\":9,\"pri\":23.5,\"days\":3},{\"min\":10,\"max\":49,\"pri\":20,\"days\":3}]}"_s;

} // namespace

class TestSourcePriceFile : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<GridFixture> fx;
    RecordingProgress progress;
    NoGrid grid;
    QList<qint64> ids;

    CommandContext context() { return CommandContext{fx->session, fx->ui, progress, grid}; }
    QString exportedFile() const { return fx->dir.path() + u"/out/product.csv"_s; }
    QHash<qint64, SourcePrice> kept() { return keptSourcePrices(fx->session.prodConn, ids); }
    // Exports every product, forgets the kept source prices and imports the
    // file again into the same account (the products are updated in place).
    ImportResult roundTrip(const std::function<void()>& beforeImport = {}) {
        CommandContext cx = context();
        if (!exportProductsTo(cx, fx->dir.path() + u"/out"_s, ids).done) return {};
        if (!fx->session.prodConn.exec(u"delete from sourceprice"_s)) return {};
        if (beforeImport) beforeImport();
        return importProductsFrom(cx, exportedFile());
    }

private Q_SLOTS:
    void init() {
        fx = std::make_unique<GridFixture>();
        QVERIFY(fx->ready);
        ProductList(fx->session).refreshBasedic();
        ids = productIds(fx->session.prodConn, ProductFilter());
        QCOMPARE(ids.size(), 5);
        QVERIFY(keepSourcePrice(fx->session.prodConn, ids[0], SourcePrice{u"CNY"_s, yuan, 6.5}));
        QVERIFY(keepSourcePrice(fx->session.prodConn, ids[1], SourcePrice{u"EUR"_s, yuan}));
    }
    void cleanup() { fx.reset(); }

    void exportThenImportKeepsIt() {
        const QHash<qint64, SourcePrice> before = kept();
        const ImportResult result = roundTrip();
        QVERIFY(result.done);
        QCOMPARE(result.imported, 5);
        const QHash<qint64, SourcePrice> after = kept();
        QCOMPARE(after.size(), 2);
        for (qint64 id : {ids[0], ids[1]}) {
            QCOMPARE(after.value(id).currency, before.value(id).currency);
            QCOMPARE(json::parse(after.value(id).table), json::parse(before.value(id).table));
            QCOMPARE(after.value(id).freight, before.value(id).freight);
        }
        QCOMPARE(after.value(ids[0]).freight, std::optional<double>(6.5));
    }

    // The file as written before the source price columns: the title row
    // ends at "accname" and so does every row.
    void olderFileImportsWithout() {
        const ImportResult result = roundTrip([this] {
            QString text;
            for (const csv::Row& row : csv::parse(csv::readFile(exportedFile()))) {
                QCOMPARE(row.fields.size(), 30);
                text += csv::line(row.fields.first(27));
            }
            QVERIFY(text.contains(u",id,site,accname\r\n"_s) || text.contains(u",id,site,accname\n"_s));
            QVERIFY(csv::writeFile(exportedFile(), text, false));
        });
        QVERIFY(result.done);
        QCOMPARE(fx->ui.shown.last(), u"成功导入5个产品"_s);
        QVERIFY(kept().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSourcePriceFile)
#include "tst_sourcepricefile.moc"
