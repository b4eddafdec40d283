// The cost of the progress steps of a long run with nothing else to do:
// 10,000 quick steps (the keep-alive pause of export, import and batch runs)
// through the desktop progress window and through the command line's bar.
// Goal: under 0.5 s for 10,000 steps.

#include "cli/terminalprogress.h"
#include "common/gui/dialoginteraction.h"
#include "startup/gui/progresswindow.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

using namespace velmora;

namespace {

constexpr int steps = 10000;

void progressWindowSteps(benchmark::State& state) {
    DialogInteraction interaction;
    QWidget mainWindow;
    ProgressWindow progress(interaction, &mainWindow);
    for (auto _ : state) {
        progress.showProgress(QStringLiteral("正在导出产品数据，请稍候…"), steps, 0);
        for (int i = 0; i < steps; ++i)
            progress.stepProgress(keepAlivePause);
        progress.hideProgress();
        if (progress.current() != steps) state.SkipWithError("the window did not count every step");
    }
}
BENCHMARK(progressWindowSteps)->Unit(benchmark::kMillisecond)->Iterations(3);

void terminalBarSteps(benchmark::State& state) {
    QString sink;
    QTextStream stream(&sink);
    cli::TerminalProgress progress(stream, true);
    for (auto _ : state) {
        sink.clear();
        progress.showProgress(QStringLiteral("正在导出产品数据，请稍候…"), steps, 0);
        for (int i = 0; i < steps; ++i)
            progress.stepProgress(keepAlivePause);
        progress.hideProgress();
        if (progress.current() != steps) state.SkipWithError("the bar did not count every step");
    }
}
BENCHMARK(terminalBarSteps)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
