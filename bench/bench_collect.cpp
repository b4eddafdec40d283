// A collection run of 200 Taobao products from the in-process sandbox: list
// pages, product pages, description scripts, pictures, translation and save;
// and the same run for the eBay, DHgate and Tradetang search results, which
// are read without translation.
// The time per product includes the loopback transfers and the sandbox's own
// page building, so it is an upper bound of Velmora's own work; the
// translation step's fixed 0.01 s pause before its request is left out by a
// second measurement of the reading alone.

#include "collect/collectrun.h"
#include "collect/taobaocollector.h"
#include "productlist/productlist.h"
#include "sandbox/sandbox.h"
#include "startup/configuration.h"
#include "startup/connections.h"
#include "startup/session.h"
#include "storage/files.h"
#include "support/scriptedinteraction.h"
#include "support/stagecopy.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace velmora;

namespace {

constexpr int productCount = 200;

struct Fixture {
    QTemporaryDir home;
    sandbox::Sandbox sandbox;
    Session session{home.path()};
    test::ScriptedInteraction interaction;
    test::RecordingProgress progress;
    NoGrid grid;
    bool ok = false;

    Fixture() {
        qputenv("VELMORA_STAGE", VELMORA_STAGE_DIR);
        if (!test::copyProgramFolder(home.path()) || !sandbox.start()) return;
        for (const auto& [key, value] : sandbox.settingsForProgram())
            session.settings.setValue(key, value);
        session.settings.setValue(QStringLiteral("confurl"), QString());
        session.curAccount = QStringLiteral("test");
        if (!openDatabase(session.sysConn, session.path(QStringLiteral("data/sys.jpg")),
                          session.dbPassword()) ||
            !switchAccount(session, session.curAccount) ||
            !openDatabase(session.dataConn, session.path(QStringLiteral("data/data.jpg")),
                          session.dbPassword()))
            return;
        ConfigurationResult configuration =
            loadConfiguration(session.network, session.settings, session.curAccount, home.path(), 0);
        session.setDocuments(std::move(configuration.documents));
        // The option lists and category caches that normalisation reads, as
        // the window and the command line have them.
        ProductList(session).refreshBasedic();
        session.interaction = &interaction;
        session.progress = &progress;
        session.grid = &grid;
        ok = configuration.ok;
    }

    QString searchPage() const {
        return sandbox.baseUrl(sandbox::Host::Taobao) + QStringLiteral("/search.htm?count=") +
               QString::number(productCount) + QStringLiteral("&per=20");
    }
};

void collectRun(benchmark::State& state) {
    Fixture fx;
    if (!fx.ok) return state.SkipWithError("no staged program folder or sandbox");
    CommandContext cx{fx.session, fx.interaction, fx.progress, fx.grid};
    int saved = 0;
    for (auto _ : state) {
        const std::unique_ptr<ProductFinisher> finisher = makeProductFinisher();
        CollectHooks hooks;
        hooks.storePicture = storedPictureFetcher(fx.session);
        hooks.finisher = finisher.get();
        saved = collectProducts(cx, CollectRequest{QStringLiteral("taobao"), fx.searchPage()}, hooks).saved;
    }
    if (saved != productCount) state.SkipWithError("not every product was saved");
    state.counters["ms_per_product"] = benchmark::Counter(
        double(state.iterations()) * productCount, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(collectRun)->Unit(benchmark::kMillisecond)->Iterations(1);

// Reading the 200 product pages (fetch, patterns, description script,
// pictures stored) without translation or saving.
void readProducts(benchmark::State& state) {
    Fixture fx;
    if (!fx.ok) return state.SkipWithError("no staged program folder or sandbox");
    CommandContext cx{fx.session, fx.interaction, fx.progress, fx.grid};
    TaobaoCollector collector(QStringLiteral("taobao"), cx, storedPictureFetcher(fx.session));
    QList<Dict> items = collector.getUrls(fx.searchPage());
    for (auto _ : state) {
        for (Dict item : items)
            collector.readProduct(item);
    }
    state.counters["ms_per_product"] =
        benchmark::Counter(double(state.iterations()) * double(items.size()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(readProducts)->Unit(benchmark::kMillisecond)->Iterations(1);

// The whole run for another site, from a search of productCount products.
void collectSiteRun(benchmark::State& state, const char* site, sandbox::Host host, const char* search) {
    Fixture fx;
    if (!fx.ok) return state.SkipWithError("no staged program folder or sandbox");
    CommandContext cx{fx.session, fx.interaction, fx.progress, fx.grid};
    const QString searchPage = fx.sandbox.baseUrl(host) + QLatin1StringView(search) +
                               QStringLiteral("&count=") + QString::number(productCount);
    int saved = 0;
    for (auto _ : state) {
        const std::unique_ptr<ProductFinisher> finisher = makeProductFinisher();
        CollectHooks hooks;
        hooks.storePicture = storedPictureFetcher(fx.session);
        hooks.finisher = finisher.get();
        saved = collectProducts(cx, CollectRequest{QLatin1StringView(site), searchPage}, hooks).saved;
    }
    state.counters["saved"] = saved;
    if (saved != productCount) state.SkipWithError("not every product was saved");
    state.counters["ms_per_product"] = benchmark::Counter(
        double(state.iterations()) * productCount, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK_CAPTURE(collectSiteRun, ebay, "ebay", sandbox::Host::Ebay, "/sch/i.html?_nkw=watch&per=20")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(collectSiteRun, dhgate, "dhgate", sandbox::Host::Dhgate,
                  "/wholesale/search.do?searchkey=case&per=20")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(collectSiteRun, tradetang, "tradetang", sandbox::Host::Tradetang,
                  "/store/index.php?m=search&per=21")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
