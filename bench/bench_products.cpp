// The product list's commands over 10,000 products of one account, each with
// three pictures of its own (30,000 files, hard links of the sample
// pictures):
// - export into a CSV folder (every field scrambled, display forms looked
//   up); goal under 10 s;
// - import of that folder into another installation; goal under 5 s (the
//   whole process's figure, beside its floor, is bench_process's);
// - a batch edit of the unit price of every tier of every product; goal
//   under 2 s.
// The progress here does not pause between products; the window's progress
// adds its 0.01 s per product on top.
//
// Needs the staged program folder (databases, configuration):
//   VELMORA_STAGE=<build>/stage ./bench_products

#include "batch/batchedit.h"
#include "common/interaction.h"
#include "common/progress.h"
#include "productlist/productlist.h"
#include "startup/session.h"
#include "startup/connections.h"
#include "productlist/productexport.h"
#include "productlist/productimport.h"
#include "startup/command.h"
#include "storage/queries.h"
#include "storage/records.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

using namespace velmora;

namespace {

// Each benchmark fills its folder up to this many products and treats any exported, imported or
// changed count other than this as a failed run.
constexpr int productCount = 10000;

// Lets the commands run without a person: every question is answered Ok, and every file or folder
// prompt returns an empty path.
class SilentInteraction : public Interaction {
public:
    void message(const QString&) override {}
    Answer question(const QString&, Buttons) override { return Answer::Ok; }
    QString openFile(const QString&, const QString&) override { return {}; }
    QString saveFile(const QString&, const QString&, const QString&) override { return {}; }
    QString chooseFolder(const QString&) override { return {}; }
    CaptchaReply captcha(const QString&) override { return {QString(), 0, true}; }
    void openExternal(const QString&) override {}
};

class CountingProgress : public Progress {
public:
    int steps = 0;
    void showProgress(const QString&, int, int) override {}
    // The pause argument is dropped, so these runs spend nothing per product beyond the command's
    // own work; steps only counts the calls.
    void stepProgress(double) override { ++steps; }
    void hideProgress() override {}
    void setProgressText(const QString&) override {}
    bool isRunning() const override { return false; }
};

// Copies every file under from into the same relative path under to, making folders as needed, and
// stops with false at the first failed copy; QFile::copy does not overwrite, so to must not
// already hold these files.
bool copyFolder(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString copy = to + u'/' + QDir(from).relativeFilePath(file);
        QDir().mkpath(QFileInfo(copy).path());
        if (!QFile::copy(file, copy)) return false;
        // The copy keeps the source's permissions, so owner write is added in case the staged
        // databases and configuration are read-only.
        QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::WriteOwner);
    }
    return true;
}

Dict readDocument(const QString& path) {
    QFile file(path);
    // A file that cannot be opened gives an empty Dict rather than an error.
    return file.open(QIODevice::ReadOnly) ? json::parseDict(QString::fromUtf8(file.readAll())) : Dict();
}

// Three pictures of product i in the picture folder: hard links of the
// sample pictures, so that they cost no disk; their names as the "pic" field.
QString givePictures(const QString& folder, const QStringList& samples, int i) {
    QStringList names;
    for (int p = 0; p < 3; ++p) {
        // The number is eight zero-padded hex digits, then the picture index: i = 255, p = 2 gives
        // "B000000ff2.jpg".
        const QString name = QStringLiteral("B%1%2.jpg").arg(i, 8, 16, QLatin1Char('0')).arg(p);
        ::link(QFile::encodeName(folder + samples.at((i * 3 + p) % samples.size())).constData(),
               QFile::encodeName(folder + name).constData());
        // The result is a JSON-style array text such as
        // ["B000000ff0.jpg","B000000ff1.jpg","B000000ff2.jpg"]; the samples are picked in turn, so
        // with 4 samples product 5 links samples 3, 0 and 1.
        names.append(u'"' + name + u'"');
    }
    return u'[' + names.join(u',') + u']';
}

// A sample product with its title, description and pictures made unique,
// about 1.5 KB.
Dict benchProduct(const Dict& sample, int i, const QString& pictures) {
    Dict product = sample;
    // The sample's id is dropped so that every copy is saved without it.
    product.remove(QStringLiteral("id"));
    product.set(QStringLiteral("name1"), QStringLiteral("Women Summer Floral Print Chiffon Dress %1").arg(i));
    product.set(QStringLiteral("pic"), pictures);
    product.set(
        QStringLiteral("des"),
        QStringLiteral("<p>Floral chiffon dress, fully lined, easy care. Item %1.</p>").arg(i).repeated(12));
    return product;
}

// A program folder copied from the stage with the five sample products
// repeated to 10,000.
struct BenchFolder {
    QTemporaryDir dir;
    // Declared after dir, so the folder exists when the session is built from its path; both go
    // away with the struct.
    Session session{dir.path()};
    QList<qint64> ids;

    // Returns false when VELMORA_STAGE is unset, a copy fails, the connections do not open or the
    // stage has no .jpg pictures; fill(0) leaves only the staged products.
    bool fill(int products) {
        const QString stage = QDir(qEnvironmentVariable("VELMORA_STAGE")).absolutePath();
        if (qEnvironmentVariableIsEmpty("VELMORA_STAGE") ||
            !copyFolder(stage + QStringLiteral("/data"), dir.path() + QStringLiteral("/data")) ||
            !copyFolder(stage + QStringLiteral("/config"), dir.path() + QStringLiteral("/config")) ||
            !copyFolder(stage + QStringLiteral("/image"), dir.path() + QStringLiteral("/image")) ||
            !openConnections(session))
            return false;
        session.settingsDoc = readDocument(dir.path() + QStringLiteral("/config/settings.json"));
        session.fieldDefs = readDocument(dir.path() + QStringLiteral("/config/fields.json"));

        std::vector<Dict> samples;
        // The products of the first page serve as samples and also count toward the total.
        for (RecordSet rs = productPage(session.prodConn, ProductFilter(), 1); !rs.atEnd(); rs.next())
            samples.push_back(readRecord(rs));
        const QString pictures = dir.path() + QStringLiteral("/image/test/");
        const QStringList sampleFiles = QDir(pictures).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
        if (sampleFiles.isEmpty()) return false;
        // All inserts share one transaction, committed once after the loop.
        session.prodConn.beginTransaction();
        // Numbering starts after the samples, so with 5 samples and 10,000 products 9,995 are
        // added, and product 7 copies sample 2.
        for (int i = int(samples.size()); i < products; ++i)
            saveProduct(session.prodConn, QString(),
                        benchProduct(samples[size_t(i) % samples.size()], i, givePictures(pictures, sampleFiles, i)),
                        false);
        session.prodConn.commit();
        ProductList(session).refreshBasedic();
        // The ids are read after the commit, so they cover the samples and every added product.
        ids = productIds(session.prodConn, ProductFilter());
        return true;
    }
};

constexpr auto stageMissing = "set VELMORA_STAGE to the staged program folder";

void BM_ExportProducts(benchmark::State& state) {
    // Filling happens before the timed loop, so only the export is measured.
    BenchFolder from;
    if (!from.fill(productCount)) {
        state.SkipWithError(stageMissing);
        return;
    }
    SilentInteraction interaction;
    for (auto _ : state) {
        CountingProgress progress;
        const QString folder = from.dir.path() + QStringLiteral("/export");
        NoGrid grid;
        CommandContext cx{from.session, interaction, progress, grid};
        const ExportResult result = exportProductsTo(cx, folder, from.ids);
        state.counters["exported"] = result.exported;
        // File size in decimal megabytes.
        state.counters["csv_MB"] = double(QFileInfo(folder + QStringLiteral("/product.csv")).size()) / 1e6;
        state.counters["pictures"] = double(QDir(folder + QStringLiteral("/image")).entryList(QDir::Files).size());
        if (result.exported != productCount) state.SkipWithError("not every product was exported");
    }
}
// One pass only; its figure is read against the 10-second goal.
BENCHMARK(BM_ExportProducts)->Iterations(1)->Unit(benchmark::kSecond);

void BM_ImportProducts(benchmark::State& state) {
    BenchFolder from;
    BenchFolder into;
    // The target starts with only the staged products and none of the 10,000.
    if (!from.fill(productCount) || !into.fill(0)) {
        state.SkipWithError(stageMissing);
        return;
    }
    SilentInteraction interaction;
    CountingProgress progress;
    NoGrid grid;
    const QString folder = from.dir.path() + QStringLiteral("/export");
    CommandContext exporting{from.session, interaction, progress, grid};
    // The export runs once before timing, so the loop measures only the import of its CSV.
    if (exportProductsTo(exporting, folder, from.ids).exported != productCount) {
        state.SkipWithError("the export failed");
        return;
    }
    for (auto _ : state) {
        CommandContext cx{into.session, interaction, progress, grid};
        const ImportResult result = importProductsFrom(cx, folder + QStringLiteral("/product.csv"));
        state.counters["imported"] = result.imported;
        state.counters["skipped"] = result.skipped;
        // Counts every file in the target's picture folder, including the staged sample pictures.
        state.counters["pictures"] = double(QDir(into.dir.path() + QStringLiteral("/image/test")).entryList(QDir::Files).size());
        if (result.imported != productCount) state.SkipWithError("not every product was imported");
    }
}
BENCHMARK(BM_ImportProducts)->Iterations(1)->Unit(benchmark::kSecond);

void BM_BatchEditPrices(benchmark::State& state) {
    BenchFolder folder;
    if (!folder.fill(productCount)) {
        state.SkipWithError(stageMissing);
        return;
    }
    SilentInteraction interaction;
    CountingProgress progress;
    NoGrid grid;
    BatchEdit edit;
    edit.fieldId = QStringLiteral("pri");
    // 1.1f is a float, so as a double it is about 1.10000002.
    edit.number = NumberEdit{QStringLiteral("*"), 1.1f, 0};
    for (auto _ : state) {
        CommandContext cx{folder.session, interaction, progress, grid};
        // The whole id list is edited in one call, with default-constructed UploadProducts.
        const BatchResult result = applyBatch(cx, edit, folder.ids, UploadProducts());
        state.counters["changed"] = result.changed;
        if (result.changed != productCount) state.SkipWithError("not every product was changed");
    }
}
// Reported in milliseconds, against the 2-second goal.
BENCHMARK(BM_BatchEditPrices)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

// Supplies main, which runs every benchmark registered above.
BENCHMARK_MAIN();
