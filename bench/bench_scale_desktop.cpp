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

#include "startup/connections.h"
#include "startup/gui/mainwindow.h"
#include "startup/session.h"
#include "support/scriptedinteraction.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>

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

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
