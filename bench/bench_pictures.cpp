// Picture fitting speed: 1,000 pictures of 1600×1600 fitted to 1000 px and
// 200 KB on the machine's cores, wall clock with the processor time of the
// whole process beside it.
//
// The pictures are real photographs (tests/data/pictures) scaled up to
// 1600×1600 with fixed-seed noise on every pixel, 40 different ones written
// 25 times each, so that JPEG cannot squeeze them for free.
//
//   build/bench/bench_pictures [--benchmark_repetitions=5]
//   VELMORA_BENCH_PICTURES=200 build/bench/bench_pictures   # fewer pictures

#include "pictures/picturejobs.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>

using namespace velmora;
using namespace Qt::StringLiterals;

namespace {

constexpr int side = 1600;
constexpr int distinct = 40;

// Unset, non-numeric, zero or negative VELMORA_BENCH_PICTURES all mean 1000.
int pictureCount() {
    const int asked = qEnvironmentVariableIntValue("VELMORA_BENCH_PICTURES");
    return asked > 0 ? asked : 1000;
}

QImage photograph(const QString& name, quint32 seed) {
    QImage image(QStringLiteral(VELMORA_TEST_DATA_DIR "/pictures/") + name);
    // Stretched to 1600 × 1600 whatever the photograph's shape.
    image = image.convertToFormat(QImage::Format_RGB32)
                .scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Seeded per picture, so each of the 40 sources is the same on every run.
    QRandomGenerator random(seed);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // bounded(24) gives 0 to 23, so the offset runs from -12 to 11 and is added alike to
            // red, green and blue; the lambda clamps each to 0-255.
            const int noise = int(random.bounded(24)) - 12;
            const auto c = [noise](int v) { return std::clamp(v + noise, 0, 255); };
            line[x] = qRgb(c(qRed(line[x])), c(qGreen(line[x])), c(qBlue(line[x])));
        }
    }
    return image;
}

struct Folder {
    QTemporaryDir dir;
    QList<PictureJob> jobs;
};

Folder& pictures() {
    // Built once on first use and kept for the process; fitPictures calls it before its loop, so
    // writing the files is never timed.
    static Folder folder = [] {
        Folder f;
        const QStringList photos{u"circuit-board.jpg"_s, u"saturn-v.jpg"_s, u"lunar-module.jpg"_s};
        QList<QByteArray> encoded;
        for (int i = 0; i < distinct; ++i) {
            QByteArray bytes;
            QFile out(f.dir.filePath(u"src%1.jpg"_s.arg(i)));
            out.open(QIODevice::WriteOnly);
            QImageWriter writer(&out, "jpeg");
            writer.setQuality(92);
            // Cycles through the three photographs with seeds 1 to 40.
            writer.write(photograph(photos[i % photos.size()], quint32(i + 1)));
            out.close();
            // Reopened to read back the encoded bytes, which the loop below writes many times.
            out.open(QIODevice::ReadOnly);
            encoded.append(out.readAll());
        }
        QDir().mkpath(f.dir.filePath(u"out"_s));
        for (int i = 0; i < pictureCount(); ++i) {
            const QString name = u"p%1.jpg"_s.arg(i);
            QFile file(f.dir.filePath(name));
            file.open(QIODevice::WriteOnly);
            // Picture i reuses source i % 40, so 1000 pictures are the 40 sources written 25 times
            // each.
            file.write(encoded[i % distinct]);
            // Each result goes to out/ under the same name as its source.
            f.jobs.append(PictureJob{f.dir.filePath(name), f.dir.filePath(u"out/"_s + name), QString(),
                                     QString(), false});
        }
        return f;
    }();
    return folder;
}

void fitPictures(benchmark::State& state) {
    Folder& folder = pictures();
    qint64 largest = 0;
    int fitted = 0;
    for (auto _ : state) {
        const QList<PictureJobResult> results = runPictureJobs(folder.jobs, FitOptions());
        // Reset per iteration, so the check below sees the last run only, while largest keeps the
        // maximum over every run.
        fitted = 0;
        for (const PictureJobResult& r : results) {
            if (r.outcome == PictureJobResult::Outcome::Fitted) ++fitted;
            largest = std::max(largest, r.bytes);
        }
    }
    // Any picture not fitted marks the whole benchmark as failed.
    if (fitted != folder.jobs.size()) state.SkipWithError("not every picture was fitted");
    state.counters["pictures"] = double(fitted);
    // Reported in units of 1024 bytes.
    state.counters["largest_KB"] = double(largest) / 1024;
}
// Each of the five repetitions runs the whole set once; time is wall clock, with the processor
// time of the whole process beside it.
BENCHMARK(fitPictures)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(5)->UseRealTime()->MeasureProcessCPUTime();

} // namespace

int main(int argc, char** argv) {
    // A QCoreApplication exists for the whole benchmark run.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
