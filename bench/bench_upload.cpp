// Uploading 200 products to the in-process sandbox's back office, and
// downloading the listings into the store's second account, the seller's
// interval 0. The wall time includes the loopback transfers, the picture-bank
// checks and the sandbox's page building, an upper bound; the counters are
// the CPU time of the benchmark thread per product, Velmora's own work (the
// sandbox serves from threads of its own). Goal: under 100 ms per product.

#include "backoffice/download.h"
#include "backoffice/upload.h"
#include "storage/queries.h"
#include "support/officefixture.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace velmora;

namespace {

constexpr int productCount = 200;

// The seller's folder with 200 copies of the first sample product.
std::unique_ptr<test::OfficeFixture> fixture() {
    qputenv("VELMORA_STAGE", VELMORA_STAGE_DIR);
    auto f = std::make_unique<test::OfficeFixture>();
    if (!f->setUp()) return nullptr;
    Database& prod = f->session->prodConn;
    RecordSet first = prod.query(QStringLiteral("select min(id) as id from prod"));
    const qint64 id = first.number(QStringLiteral("id"));
    prod.exec(QStringLiteral("delete from prod where id<>?"), {id});
    QStringList columns;
    for (const Database::Column& column : prod.tableColumns(QStringLiteral("prod"))) {
        if (column.name != QLatin1StringView("id")) columns.append(quoteIdentifier(column.name));
    }
    const QString list = columns.join(QLatin1Char(','));
    prod.beginTransaction();
    for (int i = 1; i < productCount; ++i)
        prod.exec(QStringLiteral("insert into prod (") + list + QStringLiteral(") select ") + list +
                      QStringLiteral(" from prod where id=?"),
                  {id});
    prod.commit();
    f->tick(productIds(prod, ProductFilter()));
    f->sandbox.setListPageSize(50);
    return f;
}

const UploadWaits quick{LoginWaits{5, 0.01}, DocumentWaits{1, 0.001}, [](double) {}};

void uploadProducts(benchmark::State& state) {
    auto f = fixture();
    if (!f) return state.SkipWithError("no staged program folder or sandbox");
    CommandContext cx = f->context();
    UploadResult result;
    for (auto _ : state)
        result = uppro(cx, quick);
    if (result.uploaded != productCount) state.SkipWithError("not every product was uploaded");
    state.counters["ms_per_product"] = benchmark::Counter(
        double(state.iterations()) * productCount, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(uploadProducts)->Unit(benchmark::kMillisecond)->Iterations(1);

void downloadListings(benchmark::State& state) {
    auto f = fixture();
    if (!f) return state.SkipWithError("no staged program folder or sandbox");
    {
        CommandContext cx = f->context();
        if (uppro(cx, quick).uploaded != productCount) return state.SkipWithError("the upload failed");
    }
    if (!f->openAs(test::OfficeFixture::staff())) return state.SkipWithError("no staff session");
    CommandContext cx = f->context();
    DownloadResult result;
    for (auto _ : state)
        result = downloadProducts(cx, DownloadRequest{}, LoginWaits{5, 0.01});
    if (result.downloaded < productCount) state.SkipWithError("not every listing was downloaded");
    state.counters["ms_per_listing"] =
        benchmark::Counter(double(state.iterations()) * result.downloaded,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(downloadListings)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
