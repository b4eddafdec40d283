// The desktop program's main window on an account of 100,000 and of 300,000
// products, off screen: the time from nothing to page 1 shown, and the peak
// resident memory while getting there.
//
//   VELMORA_STAGE=<build>/stage ./bench_scale_desktop
//
// peak_MB is the process's peak resident size (VmHWM) once the window shows
// page 1, its count restarted just before the window is made (the filling
// before it is not counted); rss_MB the resident size then.

#include "scalefolder.h"

#include "productlist/gui/productlistwidget.h"
#include "startup/connections.h"
#include "app/gui/mainwindow.h"
#include "startup/session.h"
#include "support/scriptedinteraction.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

using namespace velmora;
using namespace velmora::bench;

namespace {

void showMainWindow(benchmark::State& state) {
    const int size = int(state.range(0));
    ScaleFolder folder;
    QString why;
    if (!folder.fill(size, &why)) {
        state.SkipWithError(why.toUtf8().constData());
        return;
    }
    {
        // The first open after filling makes the file's indexes, once; the
        // window is measured as every later start finds the file.
        Session first(folder.dir.path());
        QElapsedTimer timer;
        timer.start();
        if (!openConnections(first)) {
            state.SkipWithError("the filled folder does not open");
            return;
        }
        state.counters["first_open_s"] = double(timer.nsecsElapsed()) / 1e9;
    }
    for (auto _ : state) {
        test::ScriptedInteraction ui;
        Session session(folder.dir.path());
        session.interaction = &ui;
        resetPeakMemory();
        QElapsedTimer timer;
        timer.start();
        {
            MainWindow window(session);
            const bool loaded = window.load();
            if (loaded) window.showLoaded();
            QCoreApplication::processEvents();
            state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
            state.counters["peak_MB"] = procStatusMB("VmHWM");
            state.counters["rss_MB"] = procStatusMB("VmRSS");
            const auto* grid = window.findChild<QTableView*>();
            const int rows = grid && grid->model() ? grid->model()->rowCount() : 0;
            state.counters["grid_rows"] = rows;
            if (!loaded || rows != 30) state.SkipWithError("the main window did not show page 1");
            // Not closed: closing compacts every file, which is not measured here.
            window.hide();
        }
        QCoreApplication::processEvents();
    }
}
BENCHMARK(showMainWindow)->Arg(100000)->Arg(300000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A seller's first title search in a freshly started window (a new
// connection with an empty cache; with the second argument 1 the system's
// page cache is dropped first, as after a restart of the machine, or where
// that is not allowed the product file alone; the third argument is the
// pause in ms between the window shown and the search: 1000 for the second
// a person takes to type, 0 for a search typed at once), then "选择全部" on
// the whole list. Wall clock, through the grid as a click runs them; median,
// min and max of five fresh windows.
void firstSearchAndSelectAll(benchmark::State& state) {
    const int size = int(state.range(0));
    const bool dropCache = state.range(1) != 0;
    const int pauseMs = int(state.range(2));
    // Filled once per size for both kinds of cache.
    static std::map<int, std::unique_ptr<ScaleFolder>> filled;
    std::unique_ptr<ScaleFolder>& kept = filled[size];
    if (!kept) {
        kept = std::make_unique<ScaleFolder>();
        QString why;
        if (!kept->fill(size, &why)) {
            state.SkipWithError(why.toUtf8().constData());
            kept.reset();
            return;
        }
    }
    ScaleFolder& folder = *kept;
    for (auto _ : state) {
        std::vector<double> searches;
        std::vector<double> selections;
        for (int run = 0; run < 5; ++run) {
            if (dropCache && !dropSystemCache()) {
                state.counters["file_only_cold"] = 1; // the system's cache could not be dropped
                dropFromPageCache(folder.productFile());
            }
            test::ScriptedInteraction ui;
            Session session(folder.dir.path());
            session.interaction = &ui;
            MainWindow window(session);
            if (!window.load()) {
                state.SkipWithError("the main window did not load");
                return;
            }
            window.showLoaded();
            QCoreApplication::processEvents(); // the window shown
            QElapsedTimer typing;
            typing.start();
            while (typing.elapsed() < pauseMs)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            ProductListWidget* list = window.productListWidget();
            QElapsedTimer timer;
            timer.start();
            list->searchClick(QStringLiteral("Silk Scarf"), QString(), QString(), QString(), QString());
            searches.push_back(double(timer.nsecsElapsed()) / 1e6);
            list->searchClick(QString(), QString(), QString(), QString(), QString());
            timer.restart();
            list->clickFunc(QStringLiteral("选择全部"));
            selections.push_back(double(timer.nsecsElapsed()) / 1e6);
            if (session.selIdDic.count() != size) state.SkipWithError("select all did not tick every product");
            window.hide();
        }
        std::sort(searches.begin(), searches.end());
        std::sort(selections.begin(), selections.end());
        state.SetIterationTime(searches[2] / 1e3);
        state.counters["search_med_ms"] = searches[2];
        state.counters["search_min_ms"] = searches.front();
        state.counters["search_max_ms"] = searches.back();
        state.counters["select_all_med_ms"] = selections[2];
        state.counters["select_all_min_ms"] = selections.front();
        state.counters["select_all_max_ms"] = selections.back();
    }
}
BENCHMARK(firstSearchAndSelectAll)
    ->Args({100000, 0, 1000})
    ->Args({300000, 0, 1000})
    ->Args({300000, 1, 1000})
    ->Args({300000, 0, 0})
    ->Args({300000, 1, 0})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
