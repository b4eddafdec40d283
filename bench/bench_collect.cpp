// Collection runs against the in-process sandbox. First 200 Taobao products:
// list pages, product pages, description scripts, pictures, translation and
// save; then Alibaba and AliExpress stores and product pages; then the same
// run as Taobao's for the eBay, DHgate and Tradetang search results, which are
// read without translation; last AliExpress pages of today's component layout.
// The time per product includes the loopback transfers and the sandbox's own
// page building, so it is an upper bound of Velmora's own work; the
// translation step's fixed 0.01 s pause before its request is left out by a
// second measurement of the reading alone.

#include "collect/alibabacollector.h"
#include "collect/collectrun.h"
#include "collect/taobaocollector.h"
#include "sandboxaccount.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <ctime>

#include <benchmark/benchmark.h>

using namespace velmora;

namespace {

constexpr int productCount = 200;

// What a seller waits for per product: the wall clock of the whole loop
// (loopback transfers, sandbox and retries included) beside the processor
// time of the benchmark's own thread.
void perProduct(benchmark::State& state, const QElapsedTimer& wall, double threadCpuSeconds, qint64 products) {
    if (products <= 0) return;
    state.counters["wall_ms_per_product"] = double(wall.elapsed()) / double(products);
    state.counters["thread_cpu_ms_per_product"] = threadCpuSeconds * 1000.0 / double(products);
}

// The processor time of the calling thread so far.
double threadCpu() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct Fixture : bench::SandboxAccount {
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
    QElapsedTimer wall;
    wall.start();
    const double cpuBefore = threadCpu();
    for (auto _ : state) {
        const std::unique_ptr<ProductFinisher> finisher = makeProductFinisher();
        CollectHooks hooks;
        hooks.storePicture = storedPictureFetcher(fx.session);
        hooks.finisher = finisher.get();
        saved = collectProducts(cx, CollectRequest{QStringLiteral("taobao"), fx.searchPage()}, hooks).saved;
    }
    if (saved != productCount) state.SkipWithError("not every product was saved");
    perProduct(state, wall, threadCpu() - cpuBefore, qint64(state.iterations()) * qint64(productCount));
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
    QElapsedTimer wall;
    wall.start();
    const double cpuBefore = threadCpu();
    for (auto _ : state) {
        for (Dict item : items)
            collector.readProduct(item);
    }
    perProduct(state, wall, threadCpu() - cpuBefore, qint64(state.iterations()) * qint64(items.size()));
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
    QElapsedTimer wall;
    wall.start();
    const double cpuBefore = threadCpu();
    for (auto _ : state) {
        const std::unique_ptr<ProductFinisher> finisher = makeProductFinisher();
        CollectHooks hooks;
        hooks.storePicture = storedPictureFetcher(fx.session);
        hooks.finisher = finisher.get();
        saved = collectProducts(cx, CollectRequest{QLatin1StringView(site), searchPage}, hooks).saved;
    }
    state.counters["saved"] = saved;
    if (saved != productCount) state.SkipWithError("not every product was saved");
    perProduct(state, wall, threadCpu() - cpuBefore, qint64(state.iterations()) * qint64(productCount));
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

// A store of three list pages collected from the Alibaba or the AliExpress
// host: list pages, product pages, freight requests, pictures and save (the
// description pictures are downloaded too).
void collectStore(benchmark::State& state, const QString& site) {
    Fixture fx;
    if (!fx.ok) return state.SkipWithError("no staged program folder or sandbox");
    CommandContext cx{fx.session, fx.interaction, fx.progress, fx.grid};
    const auto host =
        site == QLatin1StringView("alibaba") ? sandbox::Host::Alibaba : sandbox::Host::AliExpress;
    const QString store = fx.sandbox.baseUrl(host) + QStringLiteral("/store/1234");
    int saved = 0;
    QElapsedTimer wall;
    wall.start();
    const double cpuBefore = threadCpu();
    for (auto _ : state) {
        fx.interaction.answers.enqueue(Interaction::Answer::Yes);
        const std::unique_ptr<ProductFinisher> finisher = makeProductFinisher();
        CollectHooks hooks;
        hooks.storePicture = storedPictureFetcher(fx.session);
        hooks.finisher = finisher.get();
        saved = collectProducts(cx, CollectRequest{site, store}, hooks).saved;
    }
    if (saved != 9) state.SkipWithError("not every product was saved");
    perProduct(state, wall, threadCpu() - cpuBefore, qint64(state.iterations()) * qint64(9));
}
BENCHMARK_CAPTURE(collectStore, alibaba, QStringLiteral("alibaba"))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(collectStore, aliexpress, QStringLiteral("aliexpress"))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Reading 200 AliExpress product pages (fetch, patterns, price blocks, store
// search, freight XML, pictures stored) without saving.
void readAliexpressProducts(benchmark::State& state) {
    Fixture fx;
    if (!fx.ok) return state.SkipWithError("no staged program folder or sandbox");
    CommandContext cx{fx.session, fx.interaction, fx.progress, fx.grid};
    AlibabaCollector collector(QStringLiteral("aliexpress"), cx, storedPictureFetcher(fx.session));
    const QString base = fx.sandbox.baseUrl(sandbox::Host::AliExpress);
    QElapsedTimer wall;
    wall.start();
    const double cpuBefore = threadCpu();
    for (auto _ : state) {
        for (int id = 1; id <= productCount; ++id) {
            Dict item{{QStringLiteral("url"), QString(base + QStringLiteral("/item/") + QString::number(id) +
                                                      QStringLiteral(".html"))},
                      {QStringLiteral("pid"), QString::number(id)}};
            collector.getProduct(item);
            if (item.text(QStringLiteral("name1")).isEmpty())
                return state.SkipWithError("a page was not read");
        }
    }
    perProduct(state, wall, threadCpu() - cpuBefore, qint64(state.iterations()) * qint64(productCount));
}
BENCHMARK(readAliexpressProducts)->Unit(benchmark::kMillisecond)->Iterations(1);

// Today's AliExpress product pages (the component layout, four languages in
// turn): addresses of productCount products. The sandbox's description
// address of every eleventh product answers 404, as some real ones do; they
// stay in the run, since the seller waits for them too.
constexpr int failingDescriptions = productCount / 11;

QString componentPages(const Fixture& fx) {
    const QString base = fx.sandbox.baseUrl(sandbox::Host::AliExpress);
    const char* const languages[] = {"en", "es", "fr", "ru"};
    QStringList lines;
    for (int id = 1; lines.size() < productCount; ++id) {
        lines.append(base + u'/' + QLatin1StringView(languages[id % 4]) + QStringLiteral("/item/") +
                     QString::number(id) + QStringLiteral(".html"));
    }
    return lines.join(QStringLiteral("\r\n"));
}

// Reading them: page, script data, description address, freight, pictures stored.
void readAliexpressComponentPages(benchmark::State& state) {
    Fixture fx;
    if (!fx.ok) return state.SkipWithError("no staged program folder or sandbox");
    CommandContext cx{fx.session, fx.interaction, fx.progress, fx.grid};
    AlibabaCollector collector(QStringLiteral("aliexpress"), cx, storedPictureFetcher(fx.session));
    const QList<Dict> items = collector.getUrls(componentPages(fx));
    QElapsedTimer wall;
    wall.start();
    const double cpuBefore = threadCpu();
    int withoutDescription = 0;
    for (auto _ : state) {
        for (Dict item : items) {
            collector.getProduct(item);
            withoutDescription += item.text(QStringLiteral("des")).isEmpty() ? 1 : 0;
        }
    }
    state.counters["without_description"] = withoutDescription;
    if (withoutDescription > failingDescriptions * int(state.iterations()))
        return state.SkipWithError("a page whose description answers was not read whole");
    perProduct(state, wall, threadCpu() - cpuBefore, qint64(state.iterations()) * qint64(items.size()));
}
BENCHMARK(readAliexpressComponentPages)->Unit(benchmark::kMillisecond)->Iterations(1);

// A description address that answers 404 against one that answers: each
// component page read whole, wall clock. The failing one is asked once, so
// it costs no more than the good one (goal: < 0.1 s more a product).
void readComponentPagesByDescription(benchmark::State& state) {
    Fixture fx;
    if (!fx.ok) return state.SkipWithError("no staged program folder or sandbox");
    CommandContext cx{fx.session, fx.interaction, fx.progress, fx.grid};
    AlibabaCollector collector(QStringLiteral("aliexpress"), cx, storedPictureFetcher(fx.session));
    const bool failing = state.range(0) == 1;
    const QString base = fx.sandbox.baseUrl(sandbox::Host::AliExpress);
    constexpr int pages = 20;
    for (auto _ : state) {
        for (int n = 1, id = 1; n <= pages; ++id) {
            if ((id % 11 == 0) != failing) continue;
            ++n;
            Dict item{{QStringLiteral("url"), QString(base + QStringLiteral("/en/item/") + QString::number(id) +
                                                      QStringLiteral(".html"))},
                      {QStringLiteral("pid"), QString::number(id)}};
            collector.getProduct(item);
            if (item.text(QStringLiteral("name1")).isEmpty()) return state.SkipWithError("a page was not read");
        }
    }
    state.counters["wall_seconds_per_product"] = benchmark::Counter(
        double(state.iterations()) * pages, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(readComponentPagesByDescription)
    ->ArgName("failing_description")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// The whole run over them: read, categories and attributes matched, description
// pictures stored, saved.
void collectAliexpressComponentPages(benchmark::State& state) {
    Fixture fx;
    if (!fx.ok) return state.SkipWithError("no staged program folder or sandbox");
    CommandContext cx{fx.session, fx.interaction, fx.progress, fx.grid};
    const QString urls = componentPages(fx);
    int saved = 0;
    QElapsedTimer wall;
    wall.start();
    const double cpuBefore = threadCpu();
    for (auto _ : state) {
        fx.interaction.answers.enqueue(Interaction::Answer::Yes);
        const std::unique_ptr<ProductFinisher> finisher = makeProductFinisher();
        CollectHooks hooks;
        hooks.storePicture = storedPictureFetcher(fx.session);
        hooks.finisher = finisher.get();
        saved = collectProducts(cx, CollectRequest{QStringLiteral("aliexpress"), urls}, hooks).saved;
    }
    state.counters["saved"] = saved;
    if (saved < productCount - failingDescriptions) state.SkipWithError("a product whose description answers was not saved");
    perProduct(state, wall, threadCpu() - cpuBefore, qint64(state.iterations()) * qint64(productCount));
}
BENCHMARK(collectAliexpressComponentPages)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
