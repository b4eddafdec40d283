// Storage speed: saving 100,000 products and reading one page of 30 of them,
// each set against the same work done with plain SQLCipher calls.
//
// Needs the staged program folder (for the empty product template):
//   VELMORA_STAGE=<build>/stage ./bench_storage

#include "startup/session.h"
#include "storage/files.h"
#include "storage/queries.h"
#include "storage/records.h"

#include <benchmark/benchmark.h>

// Defined before the include, so the SQLCipher header declares sqlite3_key.
#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

using namespace velmora;

namespace {

constexpr int productCount = 100000;

QString stagedTemplate() {
    // An unset VELMORA_STAGE leaves "/data/product.jpg", whose copy fails, so the save benchmark
    // skips with a hint.
    return qEnvironmentVariable("VELMORA_STAGE") + QStringLiteral("/data/product.jpg");
}

// A product as a collector would save it, about 1.5 KB of text.
Dict sampleProduct(int i) {
    // The description is this paragraph plus eight picture paragraphs, which gives the row its
    // bulk.
    QString des = QStringLiteral("<p>Floral chiffon dress, fully lined, easy care. Item %1.</p>").arg(i);
    for (int p = 0; p < 8; ++p)
        des += QStringLiteral(
                   "<p><img src=\"%1.jpg\" /> Detail picture %2 of the product, size chart below.</p>")
                   .arg(QString::number(0xA98E0000u + unsigned(i * 8 + p), 16).toUpper())
                   .arg(p);
    // rawSave names its columns from the first product's keys and binds every product's values by
    // position, so every product must keep this key order.
    return Dict{
        {QStringLiteral("name1"),
         QStringLiteral("Women Summer Floral Print Chiffon Dress Short Sleeve %1").arg(i)},
        {QStringLiteral("pic"), QStringLiteral("[\"A98EE9A9.jpg\",\"A12454FA.jpg\",\"C2001F4D.jpg\"]")},
        {QStringLiteral("k1"), QStringLiteral("floral dress")},
        {QStringLiteral("k2"), QStringLiteral("summer dress")},
        {QStringLiteral("k3"), QStringLiteral("beach sundress")},
        {QStringLiteral("cate"), QStringLiteral("300001001")},
        {QStringLiteral("attr"),
         QStringLiteral("{\"s2\":\"Velmora Lady\",\"s284\":\"611\",\"s14\":\"10|||1052\","
                        "\"s200000639\":\"200001062\",\"s200000463\":\"200001508\"}")},
        {QStringLiteral("custom"),
         QStringLiteral("{\"Dresses Length\":\"Knee-Length\",\"Neckline\":\"V-Neck\"}")},
        {QStringLiteral("group1"), QStringLiteral("250001001")},
        {QStringLiteral("summary"), QStringLiteral("Light chiffon summer dress with floral print")},
        {QStringLiteral("des"), des},
        {QStringLiteral("unit"), QStringLiteral("100000015")},
        {QStringLiteral("salemethod"), QStringLiteral("sell_by_piece")},
        {QStringLiteral("lotnum"), QStringLiteral("1")},
        {QStringLiteral("weight"), QStringLiteral("0.25")},
        {QStringLiteral("customweight"), QStringLiteral("N")},
        {QStringLiteral("length"), QStringLiteral("30")},
        {QStringLiteral("width"), QStringLiteral("25")},
        {QStringLiteral("height"), QStringLiteral("3")},
        {QStringLiteral("price"), QStringLiteral("{\"\":[{\"min\":1,\"max\":5,\"pri\":168.16,\"days\":14},"
                                                 "{\"min\":6,\"max\":15,\"pri\":152.37,\"days\":20}]}")},
        {QStringLiteral("ship"), QStringLiteral("{\"ems\":{\"type\":\"all_standard\",\"discount\":45}}")},
        {QStringLiteral("shiptemp"), QStringLiteral("-1")},
        {QStringLiteral("avail"), QStringLiteral("30")},
        {QStringLiteral("url"),
         QStringLiteral("https://item.taobao.com/item.htm?id=%1").arg(520013358842LL + i)},
    };
}

// ---- the same work with plain SQLCipher calls ----

sqlite3* rawOpen(const QString& path, const QString& password) {
    sqlite3* db = nullptr;
    // Opened read-write without create, so the template copy must already exist.
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const QByteArray key = password.toUtf8();
    // The key is set before any statement, so the encrypted pages can be read.
    sqlite3_key(db, key.constData(), int(key.size()));
    // The cipher settings must match how the template file was written, or its pages will not
    // decrypt.
    sqlite3_exec(db, "PRAGMA cipher_page_size = 1024; PRAGMA kdf_iter = 64000;", nullptr, nullptr, nullptr);
    return db;
}

void rawSave(sqlite3* db, const std::vector<Dict>& products) {
    const Dict& first = products.front();
    QString names;
    QString marks;
    // With the 24 keys of sampleProduct this builds 24 column names and 24 placeholders; three
    // more are added for the fixed columns, 27 in all.
    for (const QString& key : first.keys()) {
        names += key + u',';
        marks += QStringLiteral("?,");
    }
    const QByteArray sql =
        (QStringLiteral("insert into prod (") + names +
         QStringLiteral("checkstatus,pid,uploadstatus) values (") + marks + QStringLiteral("?,?,?)"))
            .toUtf8();
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &insert, nullptr);
    // All inserts run in one transaction, like the program's side of the benchmark.
    sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
    for (const Dict& product : products) {
        int n = 1;
        for (qsizetype i = 0; i < product.count(); ++i) {
            // Values are trimmed, and a shiptemp of "-1" is stored as empty text.
            QString text = product.valueAt(i).toText().trimmed();
            if (product.keyAt(i) == QLatin1StringView("shiptemp") && text == QLatin1StringView("-1"))
                text.clear();
            // The byte length is twice the UTF-16 length; SQLITE_TRANSIENT makes SQLite copy the
            // text, since the local string is destroyed at the end of the loop.
            sqlite3_bind_text16(insert, n++, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
        }
        // Fixed values for the three columns appended after the product's own.
        sqlite3_bind_text(insert, n++, "0", 1, SQLITE_STATIC);
        sqlite3_bind_text(insert, n++, "", 0, SQLITE_STATIC);
        sqlite3_bind_text(insert, n++, "1", 1, SQLITE_STATIC);
        sqlite3_step(insert);
        // Reset, then rebound in the next pass, so one prepared statement serves every product.
        sqlite3_reset(insert);
    }
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    sqlite3_finalize(insert);
}

// Row count, then one page of whole rows read as text, newest first.
qint64 rawPage(sqlite3* db, int page) {
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(db, "select count(*) from prod", -1, &count, nullptr);
    sqlite3_step(count);
    qint64 rows = sqlite3_column_int64(count, 0);
    sqlite3_finalize(count);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "select * from prod order by id desc limit 30 offset ?", -1, &stmt, nullptr);
    // Offset (page − 1) × 30: page 3000 skips 89,970 rows and reads the 89,971st to the 90,000th
    // newest.
    sqlite3_bind_int64(stmt, 1, qint64(page - 1) * 30);
    qint64 chars = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            const QString text =
                QString::fromUtf16(static_cast<const char16_t*>(sqlite3_column_text16(stmt, c)),
                                   sqlite3_column_bytes16(stmt, c) / 2);
            chars += text.size();
        }
    }
    sqlite3_finalize(stmt);
    // Both results are summed, so that neither the count nor the reading can be dropped as unused.
    return rows + chars;
}

// One folder with two filled copies of the template: one written through
// saveProduct, one through plain calls. Built once, by the save benchmark.
struct Filled {
    // Deleted with its files when the static Filled is destroyed at exit.
    QTemporaryDir dir;
    QString velmoraFile;
    QString rawFile;
    // Set only after a full save, so the read benchmark, registered after it, can tell whether the
    // files exist.
    bool ready = false;
};

Filled& filled() {
    static Filled f;
    return f;
}

void BM_SaveProducts(benchmark::State& state) {
    Filled& f = filled();
    const QString password = Settings().value(Settings::databasePassword);
    std::vector<Dict> products;
    // The 100,000 products are built before the timed loop, so building them is not counted on
    // either side.
    products.reserve(productCount);
    for (int i = 0; i < productCount; ++i)
        products.push_back(sampleProduct(i));

    for (auto _ : state) {
        f.velmoraFile = f.dir.filePath(QStringLiteral("velmora.jpg"));
        f.rawFile = f.dir.filePath(QStringLiteral("raw.jpg"));
        // Removed first, since QFile::copy does not overwrite an existing file.
        QFile::remove(f.velmoraFile);
        QFile::remove(f.rawFile);
        if (!QFile::copy(stagedTemplate(), f.velmoraFile) || !QFile::copy(stagedTemplate(), f.rawFile)) {
            state.SkipWithError("set VELMORA_STAGE to the staged program folder");
            return;
        }

        Session session(f.dir.path());
        if (!openDatabase(session.prodConn, f.velmoraFile, password)) {
            state.SkipWithError("cannot open the copy");
            return;
        }
        QElapsedTimer timer;
        timer.start();
        // One transaction around every save, matching rawSave's single begin and commit.
        session.prodConn.beginTransaction();
        for (const Dict& product : products)
            benchmark::DoNotOptimize(saveProduct(session.prodConn, QString(), product, false));
        session.prodConn.commit();
        // Covers only the saves and the commit; opening the copy is not timed.
        const double velmora = double(timer.nsecsElapsed()) / 1e9;

        // The plain handle is opened outside the timer too.
        sqlite3* raw = rawOpen(f.rawFile, password);
        timer.restart();
        rawSave(raw, products);
        const double plain = double(timer.nsecsElapsed()) / 1e9;
        sqlite3_close(raw);

        state.SetIterationTime(velmora);
        state.counters["raw_s"] = plain;
        // A ratio above 1 means the program saved more slowly than the plain calls.
        state.counters["ratio"] = velmora / plain;
        // Confirms that the program's copy holds every saved product.
        state.counters["rows"] = double(countProducts(session.prodConn, ProductFilter()));
    }
    f.ready = true;
}
BENCHMARK(BM_SaveProducts)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_ReadPage(benchmark::State& state) {
    Filled& f = filled();
    if (!f.ready) {
        state.SkipWithError("the save benchmark did not run");
        return;
    }
    // Page 1 is the newest 30 rows; page 3000 lies deep into the 100,000.
    const int page = int(state.range(0));
    const QString password = Settings().value(Settings::databasePassword);
    Session session(f.dir.path());
    openDatabase(session.prodConn, f.velmoraFile, password);
    sqlite3* raw = rawOpen(f.rawFile, password);
    double velmora = 0;
    double plain = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        const qint64 rows = countProducts(session.prodConn, ProductFilter());
        RecordSet rs = productPage(session.prodConn, ProductFilter(), page);
        qint64 chars = 0;
        // Reading every column as text, the same work as rawPage, keeps the two sides comparable.
        for (; !rs.atEnd(); rs.next()) {
            for (int c = 0; c < rs.columns().size(); ++c)
                chars += rs.text(c).size();
        }
        benchmark::DoNotOptimize(rows + chars);
        const double t = double(timer.nsecsElapsed()) / 1e9;
        velmora += t;
        state.SetIterationTime(t);
        // The page must be full; at page 3000 of 100,000 rows it always is.
        if (rs.count() != 30) state.SkipWithError("page not full");

        timer.restart();
        benchmark::DoNotOptimize(rawPage(raw, page));
        plain += double(timer.nsecsElapsed()) / 1e9;
    }
    sqlite3_close(raw);
    state.counters["raw_ms"] = benchmark::Counter(plain * 1e3 / double(state.iterations()));
    // Total time against total time; a value above 1 means that the program read more slowly than
    // the plain calls.
    state.counters["ratio"] = velmora / plain;
}
BENCHMARK(BM_ReadPage)->Arg(1)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
