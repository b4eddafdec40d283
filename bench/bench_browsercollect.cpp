// A collection run of 200 AliExpress product pages read through the embedded
// browser: the sandbox serves each page without its product and the page's
// script fetches it from a JSON address. Memory is the largest seen over
// the pages 1-20, 81-100 and 181-200 (Velmora's process, and the browser's
// processes it started and theirs); processor time is the collecting thread's, which also runs the
// embedded browser's own main-thread work for each page, and the whole
// process's (the in-process sandbox's threads included).

#include "collect/collectrun.h"
#include "collect/gui/webcollectionbrowser.h"
#include "support/collectfixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <map>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

using namespace velmora;

namespace {

constexpr int productCount = 200;

// Resident memory in MB of a process, from /proc.
double residentMb(const QString& pid) {
    QFile status(QStringLiteral("/proc/") + pid + QStringLiteral("/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// The resident memory of the processes this one started and theirs (the
// browser's zygote and page processes), in MB.
double descendantsResidentMb() {
    std::multimap<QByteArray, QString> children; // parent pid -> pid
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray text = stat.readAll();
        // "pid (name) state ppid …": the name may hold spaces.
        const QList<QByteArray> rest = text.mid(text.lastIndexOf(')') + 2).split(' ');
        children.emplace(rest.value(1), pid);
    }
    double total = 0;
    QList<QByteArray> parents{QByteArray::number(getpid())};
    while (!parents.isEmpty()) {
        const QByteArray parent = parents.takeLast();
        for (auto [it, end] = children.equal_range(parent); it != end; ++it) {
            total += residentMb(it->second);
            parents.append(it->second.toLatin1());
        }
    }
    return total;
}

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The program's collection browser, noting the memory while its pages
// work: the largest resident memory seen, sampled every 100 ms, over the
// pages 1-20, 81-100 and 181-200.
class MeasuredBrowser : public CollectionBrowser {
public:
    explicit MeasuredBrowser(CookieJar& jar) : browser_(jar) {
        sampler_.setInterval(100);
        QObject::connect(&sampler_, &QTimer::timeout, [this] { sample(); });
        sampler_.start();
    }
    std::unique_ptr<Browser> openPage(const QString& address) override {
        ++opened;
        return browser_.openPage(address);
    }
    int opened = 0;
    std::map<int, double> self;     // last page of the span -> MB
    std::map<int, double> children; // the same for the browser's processes

private:
    void sample() {
        for (int last : {20, 100, 200}) {
            if (opened <= last - 20 || opened > last) continue;
            self[last] = std::max(self[last], residentMb(QStringLiteral("self")));
            children[last] = std::max(children[last], descendantsResidentMb());
        }
    }

    WebCollectionBrowser browser_;
    QTimer sampler_;
};

void browserRun(benchmark::State& state) {
    test::CollectFixture fx;
    if (!fx.setUp()) return state.SkipWithError("no staged program folder or sandbox");
    const char* const languages[] = {"en", "es", "fr", "ru"};
    QStringList lines;
    for (int id = 1; lines.size() < productCount; ++id) {
        lines.append(fx.url(sandbox::Host::AliExpress, QStringLiteral("/spa/") +
                                                          QLatin1StringView(languages[id % 4]) +
                                                          QStringLiteral("/item/") + QString::number(id) +
                                                          QStringLiteral(".html")));
    }
    CommandContext cx = fx.context();
    MeasuredBrowser browser(fx.session->network.cookieJar());
    int saved = 0;
    double cpu = 0;
    double threadCpu = 0;
    qint64 wallMs = 0;
    for (auto _ : state) {
        const double before = processCpuSeconds();
        const double threadBefore = threadCpuSeconds();
        QElapsedTimer clock;
        clock.start();
        const std::unique_ptr<ProductFinisher> finisher = makeProductFinisher();
        CollectHooks hooks;
        hooks.storePicture = storedPictureFetcher(*fx.session);
        hooks.finisher = finisher.get();
        hooks.browser = &browser;
        saved = collectProducts(cx,
                                CollectRequest{QStringLiteral("aliexpress"), lines.join(QStringLiteral("\r\n")),
                                               true, CollectMode::Browser},
                                hooks)
                    .saved;
        cpu = processCpuSeconds() - before;
        threadCpu = threadCpuSeconds() - threadBefore;
        wallMs = clock.elapsed();
    }
    // Every eleventh product's description address answers 404, as some real
    // ones do; those addresses stay in the run, since the seller waits for them too.
    state.counters["saved"] = saved;
    if (saved < productCount - productCount / 11) state.SkipWithError("a product whose description answers was not saved");
    for (int pages : {20, 100, 200}) {
        state.counters["rss_mb_upto_" + std::to_string(pages)] = browser.self[pages];
        state.counters["pages_rss_mb_upto_" + std::to_string(pages)] = browser.children[pages];
    }
    state.counters["wall_ms_per_product"] = double(wallMs) / productCount;
    state.counters["thread_cpu_ms_per_product"] = threadCpu * 1000.0 / productCount;
    state.counters["process_cpu_ms_per_product"] = cpu * 1000.0 / productCount;
}
BENCHMARK(browserRun)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    if (!qEnvironmentVariableIsSet("VELMORA_STAGE")) qputenv("VELMORA_STAGE", VELMORA_STAGE_DIR);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
