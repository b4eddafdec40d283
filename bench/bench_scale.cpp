// The product list at 100,000 and 300,000 products in one account: start-up,
// grid pages, searches, ticking, deleting and exporting, each checked against
// the same statements run with plain SQLCipher calls in the same run.
//
//   VELMORA_STAGE=<build>/stage ./bench_scale [--benchmark_filter=/300000]
//
// Time is the processor time of the program's step (the machine is shared,
// so wall time varies with the load); wall_ms is its wall time, raw_ms the
// processor time of the plain statements doing the same work, peak_MB the
// growth of the peak resident size over the step.

#include "scalefolder.h"

#include "batch/batchedit.h"
#include "productlist/productexport.h"
#include "productlist/productlist.h"
#include "startup/command.h"
#include "startup/configuration.h"
#include "startup/connections.h"
#include "startup/session.h"
#include "storage/productslices.h"
#include "storage/records.h"
#include "support/scriptedinteraction.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <ctime>
#include <functional>
#include <map>
#include <memory>

using namespace velmora;
using namespace velmora::bench;

namespace {

// Passed for a drop-down left unchosen; every search that uses it is checked against plain
// statements with no where clause for that field, so the program must leave such a field out of
// its filter.
const QString noChoice = QStringLiteral("_");
// Appended after a select and its optional where clause; its one placeholder, the row offset, is
// bound after the where clause's values. With a limit of 30, offset 0 gives the 30 newest ids and
// offset 99,990 gives the last 10 of 100,000.
const QString pageSql = QStringLiteral(" order by id desc limit 30 offset ?");

// One filled folder and the program's session on it, kept for every step of
// one size.
struct ScaleRun {
    // The filled folder lives as long as the run, so every later step of this size reads the same
    // files.
    ScaleFolder folder;
    // Answers the program's prompts and file questions in place of a person; the delete step reads
    // the messages it recorded.
    test::ScriptedInteraction ui;
    test::RecordingProgress progress;
    NoGrid grid;
    // The program's session, opened once by fill and shared by every step of this size except
    // start-up, which opens its own.
    std::unique_ptr<Session> session;
    // A second, plain SQLCipher handle on the same product file, used only for the comparison
    // statements and the count checks.
    sqlite3* raw = nullptr;
    // Wall seconds of the first open after filling; it can include bringing the schema up to date,
    // so it is kept apart from start-up.
    double firstOpenSeconds = 0;

    // The session is released before the plain handle on the same file is closed.
    ~ScaleRun() {
        session.reset();
        if (raw) sqlite3_close(raw);
    }
};

// Runs keyed by product count; static so that they outlive each benchmark function. fill clears
// it, and main clears it before returning so that every run is destroyed while the
// QCoreApplication still exists.
std::map<int, std::unique_ptr<ScaleRun>>& runs() {
    static std::map<int, std::unique_ptr<ScaleRun>> all;
    return all;
}

double seconds(const QElapsedTimer& timer) {
    // Nanoseconds to seconds, e.g. 250,000,000 ns gives 0.25.
    return double(timer.nsecsElapsed()) / 1e9;
}

// The machine is shared with builds, so a step is timed by the processor
// time of this thread (what the step costs); its wall time is kept beside.
class Stopwatch {
public:
    Stopwatch() { restart(); }
    void restart() {
        wall_.start();
        // Marks this thread's processor time at the start; cpu() subtracts it, so time spent on
        // other threads is not counted.
        cpu_ = threadCpu();
    }
    double cpu() const { return threadCpu() - cpu_; }
    double wall() const { return seconds(wall_); }

private:
    static double threadCpu() {
        timespec t{};
        // CLOCK_THREAD_CPUTIME_ID counts only the calling thread's processor time, e.g. 1 s and
        // 500,000,000 ns give 1.5.
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    }
    QElapsedTimer wall_;
    double cpu_ = 0;
};

// Ends one timed step of the program; its wall time is added to wall.
void stepDone(benchmark::State& state, const Stopwatch& timer, double& wall) {
    // Valid because every step is registered with UseManualTime, so the reported time is processor
    // time, not wall time.
    state.SetIterationTime(timer.cpu());
    wall += timer.wall();
}

void recordWall(benchmark::State& state, double wall) {
    // Average wall time per iteration in ms, e.g. 0.6 s over 3 iterations gives 200 ms.
    state.counters["wall_ms"] = benchmark::Counter(wall * 1e3 / double(state.iterations()));
}

// Opens the session as the main window's start-up does; true when every
// connection and the configuration could be had.
bool openSession(Session& session) {
    // Connections first, since the configuration is read through the session's network and
    // settings; the result stops at the first failure and leaves the session partly open.
    if (!openConnections(session)) return false;
    ConfigurationResult configuration = loadConfiguration(session.network, session.settings, session.curAccount,
                                                          session.programFolder, 0);
    if (!configuration.ok) return false;
    // The documents are handed to the session only when the configuration loaded.
    session.setDocuments(std::move(configuration.documents));
    return true;
}

ScaleRun* runFor(benchmark::State& state, int size) {
    const auto found = runs().find(size);
    // A size whose fill failed has no entry, because fill stores a run only once its session
    // opened.
    if (found == runs().end() || !found->second->session) {
        state.SkipWithError("the folder of this size was not filled");
        return nullptr;
    }
    return found->second.get();
}

void recordRaw(benchmark::State& state, double plain) {
    // Average processor time of the plain statements per iteration in ms.
    state.counters["raw_ms"] = benchmark::Counter(plain * 1e3 / double(state.iterations()));
}

// ---- steps ----

void fill(benchmark::State& state, int size) {
    // Destroys the previous size's session and plain handle before the new folder is filled.
    runs().clear(); // one filled folder at a time
    auto run = std::make_unique<ScaleRun>();
    // Registered with one iteration, so the folder is filled once; this step alone reports wall
    // time.
    for (auto _ : state) {
        Stopwatch timer;
        QString why;
        if (!run->folder.fill(size, &why)) {
            state.SkipWithError(why.toUtf8().constData());
            return;
        }
        state.SetIterationTime(timer.wall());
    }
    // The first open of a filled file may bring its schema up to date.
    run->session = std::make_unique<Session>(run->folder.dir.path());
    run->session->interaction = &run->ui;
    Stopwatch timer;
    // On failure the run is dropped at return and never stored, so every later step of this size
    // is skipped by runFor.
    if (!openSession(*run->session)) {
        state.SkipWithError("the filled folder does not open");
        run->session.reset();
        return;
    }
    run->firstOpenSeconds = timer.wall();
    state.counters["first_open_cpu_s"] = timer.cpu();
    state.counters["first_open_s"] = run->firstOpenSeconds;
    // File size in bytes divided by 1e6, e.g. 850,000,000 bytes gives 850 MB.
    state.counters["file_MB"] = double(QFileInfo(run->folder.productFile()).size()) / 1e6;
    // Opened after the session, so the plain handle sees the file after any schema change that the
    // first open made.
    run->raw = rawOpen(run->folder.productFile());
    // Stored only after filling and opening both succeeded.
    runs()[size] = std::move(run);
}

// Start-up to the main window's first page: connections, configuration,
// option lists and the category caches (the category drop-down), page 1.
void startUp(benchmark::State& state, int size) {
    ScaleRun* run = runFor(state, size);
    if (!run) return;
    double plain = 0;
    double wall = 0;
    for (auto _ : state) {
        Stopwatch timer;
        // A fresh session each iteration, not the kept one, so every pass pays the full start-up
        // cost.
        Session session(run->folder.dir.path());
        session.interaction = &run->ui;
        const bool opened = openSession(session);
        ProductList list(session);
        list.refreshBasedic();
        const GridPage page = list.loadPage();
        stepDone(state, timer, wall);
        // Checked after the stopwatch stopped, so the check is not in the step's time.
        if (!opened || page.rows.size() != productsPerPage) state.SkipWithError("start-up did not show page 1");

        timer.restart();
        // The plain side opens its own handle too, so both sides include opening the file.
        sqlite3* raw = rawOpen(run->folder.productFile());
        // The number of distinct categories must equal the size of the session's category cache.
        const QList<qint64> cates = rawNumbers(raw, QStringLiteral("select count(distinct cate) from prod"));
        // An empty where clause counts every product.
        const qint64 products = rawCount(raw, QString());
        // Offset 0 returns the first page; its first id must be the first row the program shows.
        const QList<qint64> ids = rawRows(raw, QStringLiteral("select * from prod") + pageSql, {0});
        sqlite3_close(raw);
        plain += timer.cpu();
        if (products != page.pages.products || qsizetype(session.cateCache.count()) != cates.value(0) ||
            ids.size() != page.rows.size() || ids.first() != page.rows.first().id)
            state.SkipWithError("start-up differs from the plain statements");
    }
    recordRaw(state, plain);
    recordWall(state, wall);
}

// One grid search: the search bar's fields, then the same test in SQL.
struct Search {
    const char* name;
    QString fragment;
    QString group = noChoice;
    QString checkStatus = noChoice;
    QString uploadStatus = noChoice;
    QString category = noChoice;
    QString where = {};
    QVariantList params = {};
    bool lastPage = false;
};

// A search (or a page of the current search) and the page it shows.
void gridAction(benchmark::State& state, int size, const Search& search) {
    ScaleRun* run = runFor(state, size);
    if (!run) return;
    Session& session = *run->session;
    // The list is built once on the kept session and reused, so every iteration runs the same
    // search again on it.
    ProductList list(session);
    double plain = 0;
    double wall = 0;
    for (auto _ : state) {
        Stopwatch timer;
        list.search(search.fragment, search.group, search.checkStatus, search.uploadStatus, search.category);
        GridPage page = list.loadPage();
        if (search.lastPage) {
            // Points the session at the last page and loads again; both loads are inside the timed
            // step.
            session.curPage = page.pages.count;
            page = list.loadPage();
        }
        stepDone(state, timer, wall);

        timer.restart();
        const qint64 products = rawCount(run->raw, search.where, search.params);
        // Ceiling division: for example, 100,001 products at 30 a page give 3,334 pages, so the
        // last page's offset is 3,333 × 30 = 99,990 and it holds 11 rows.
        const qint64 pages = (products + productsPerPage - 1) / productsPerPage;
        QVariantList params = search.params;
        // The offset goes last because pageSql's placeholder follows the where clause's.
        params.append(search.lastPage ? (pages - 1) * productsPerPage : 0);
        const QList<qint64> ids = rawRows(run->raw, QStringLiteral("select * from prod") + search.where + pageSql,
                                          params);
        plain += timer.cpu();

        QList<qint64> shown;
        for (const GridRow& row : page.rows)
            shown.append(row.id);
        // A count of zero fails, so a search that matches nothing cannot pass as agreeing with the
        // plain statements.
        if (products == 0 || page.pages.products != products || shown != ids)
            state.SkipWithError("the grid differs from the plain statements");
        state.counters["rows"] = double(products);
    }
    recordRaw(state, plain);
    recordWall(state, wall);
}

void selectAll(benchmark::State& state, int size) {
    ScaleRun* run = runFor(state, size);
    if (!run) return;
    ProductList list(*run->session);
    list.search(QString(), noChoice, noChoice, noChoice, noChoice);
    double plain = 0;
    double wall = 0;
    for (auto _ : state) {
        // Outside the stopwatch, so each pass times ticking every product starting from none.
        list.clearSelection();
        Stopwatch timer;
        list.selectAll();
        stepDone(state, timer, wall);

        timer.restart();
        const QList<qint64> ids = rawNumbers(run->raw, QStringLiteral("select id from prod order by id desc"));
        plain += timer.cpu();
        // Besides the count, both the newest and the oldest id must be ticked.
        if (list.tickedCount() != ids.size() || !list.isTicked(ids.first()) || !list.isTicked(ids.last()))
            state.SkipWithError("select all missed products");
    }
    recordRaw(state, plain);
    recordWall(state, wall);
    // Leaves nothing ticked for the steps after this one.
    list.clearSelection();
}

// Unticking one product after select all, as a click in the tick column does.
void untickOne(benchmark::State& state, int size) {
    ScaleRun* run = runFor(state, size);
    if (!run) return;
    ProductList list(*run->session);
    list.search(QString(), noChoice, noChoice, noChoice, noChoice);
    // Everything is ticked once, before the loop; each pass then unticks one more product.
    list.selectAll();
    const QList<qint64> ids = rawNumbers(run->raw, QStringLiteral("select id from prod order by id desc"));
    const int ticked = list.tickedCount();
    qsizetype next = 0;
    double wall = 0;
    for (auto _ : state) {
        // Strides by the prime 7919, which divides neither 100,000 nor 300,000, so picks stay
        // distinct until the whole list has been used. For example, with 100,000 ids the picks are
        // 0, 7,919 and 15,838.
        const qint64 id = ids.at((next++ * 7919) % ids.size());
        Stopwatch timer;
        list.setTicked(id, false);
        // The grid then repaints its ticks, which looks the product up.
        const bool stillTicked = list.isTicked(id);
        stepDone(state, timer, wall);
        if (stillTicked) state.SkipWithError("the product stayed ticked");
    }
    // Holds only because every pass unticked a different product: 20 passes must lower the count
    // by exactly 20.
    if (list.tickedCount() != ticked - qsizetype(state.iterations()))
        state.SkipWithError("unticking changed other products");
    recordWall(state, wall);
    list.clearSelection();
}

// Every step-th id from the product list, count of them.
QList<qint64> spreadIds(sqlite3* raw, int count) {
    // Ascending ids; picks every step-th one, e.g. 100,000 ids with count 1000 give a step of 100
    // and positions 0, 100 … 99,900. With fewer ids than count, every id is taken.
    const QList<qint64> all = rawNumbers(raw, QStringLiteral("select id from prod order by id"));
    QList<qint64> chosen;
    const qsizetype step = qMax<qsizetype>(1, all.size() / count);
    for (qsizetype i = 0; i < all.size() && chosen.size() < count; i += step)
        chosen.append(all.at(i));
    return chosen;
}

void deleteTicked(benchmark::State& state, int size) {
    ScaleRun* run = runFor(state, size);
    if (!run) return;
    ProductList list(*run->session);
    constexpr int count = 1000;
    double plain = 0;
    double wall = 0;
    for (auto _ : state) {
        // Searching again in each pass brings the list up to date with the rows that the previous
        // pass deleted.
        list.search(QString(), noChoice, noChoice, noChoice, noChoice);
        // Chosen from the rows still present, so no id from an earlier pass is ticked again.
        const QList<qint64> chosen = spreadIds(run->raw, count);
        for (qint64 id : chosen)
            list.setTicked(id, true);
        const qint64 before = rawCount(run->raw, QString());
        // Cleared so that the recorded messages belong to this deletion alone.
        run->ui.shown.clear();
        Stopwatch timer;
        const bool deleted = list.deleteTicked();
        stepDone(state, timer, wall);
        // The table must have shrunk by exactly 1000, and the second recorded message must be the
        // program's text for 1000 deleted products.
        if (!deleted || rawCount(run->raw, QString()) != before - count ||
            run->ui.shown.value(1) != QStringLiteral("成功删除1000个产品"))
            state.SkipWithError("the ticked products were not deleted");

        // The same with plain statements, on another thousand.
        const QList<qint64> others = spreadIds(run->raw, count);
        timer.restart();
        // One transaction around every delete, like a single batch in the program.
        rawExec(run->raw, QStringLiteral("begin"));
        // At most 500 ids per statement, e.g. 1000 ids make two deletes of 500 placeholders each.
        for (qsizetype from = 0; from < others.size(); from += 500) {
            QString marks;
            QVariantList params;
            for (qsizetype i = from; i < qMin(from + 500, others.size()); ++i) {
                marks += params.isEmpty() ? QStringLiteral("?") : QStringLiteral(",?");
                params.append(others.at(i));
            }
            rawExec(run->raw, QStringLiteral("delete from prod where id in (") + marks + u')', params);
        }
        rawExec(run->raw, QStringLiteral("commit"));
        plain += timer.cpu();
        // Each pass removes 2000 rows in all, 1000 by each side, so the folder shrinks for the
        // steps that run after this one.
        if (rawCount(run->raw, QString()) != before - 2 * count) state.SkipWithError("plain delete failed");
    }
    recordRaw(state, plain);
    recordWall(state, wall);
}

// Exporting ticked products (count of them; 0: all, ticked by select all).
// The products' pictures are not in the folder, so none is copied.
void exportTicked(benchmark::State& state, int size, int count) {
    ScaleRun* run = runFor(state, size);
    if (!run) return;
    Session& session = *run->session;
    ProductList list(session);
    list.search(QString(), noChoice, noChoice, noChoice, noChoice);
    // A count of 0 ticks every product through select all; otherwise count ids are spread evenly
    // over the list.
    if (count == 0) {
        list.selectAll();
    } else {
        for (qint64 id : spreadIds(run->raw, count))
            list.setTicked(id, true);
    }
    const int ticked = list.tickedCount();
    CommandContext cx{session, run->ui, run->progress, run->grid};
    double plain = 0;
    double wall = 0;
    for (auto _ : state) {
        const QString folder = run->folder.dir.filePath(QStringLiteral("export"));
        // Removed before each pass, so the CSV size and the files counted come from this export
        // alone.
        QDir(folder).removeRecursively();
        // Queued as the answer to the export's folder question.
        run->ui.fileAnswers.enqueue(folder);
        // The peak count is restarted and the resident size read just before the export, so
        // peak_MB is the growth during the step alone.
        resetPeakMemory();
        const double rssBefore = procStatusMB("VmRSS");
        Stopwatch timer;
        const ExportResult result = exportProducts(cx);
        stepDone(state, timer, wall);
        state.counters["peak_MB"] = procStatusMB("VmHWM") - rssBefore;
        state.counters["csv_MB"] = double(QFileInfo(folder + QStringLiteral("/product.csv")).size()) / 1e6;
        state.counters["products"] = result.exported;
        if (!result.done || result.exported != ticked || (count == 0 && ticked != rawCount(run->raw, QString())))
            state.SkipWithError("the export missed products");

        // The same products read with plain statements, a slice at a time.
        QList<qint64> ids = tickedProducts(session.selIdDic);
        // Descending to read in the same order as the grid.
        std::sort(ids.begin(), ids.end(), std::greater<>());
        timer.restart();
        qsizetype read = 0;
        // The same 500-id slices as the plain delete above; the row counts of the slices are added
        // up.
        for (qsizetype from = 0; from < ids.size(); from += 500) {
            QString marks;
            QVariantList params;
            for (qsizetype i = from; i < qMin(from + 500, ids.size()); ++i) {
                marks += params.isEmpty() ? QStringLiteral("?") : QStringLiteral(",?");
                params.append(ids.at(i));
            }
            read += rawRows(run->raw,
                            QStringLiteral("select * from prod where id in (") + marks +
                                QStringLiteral(") order by id desc"),
                            params)
                        .size();
        }
        plain += timer.cpu();
        if (read != ticked) state.SkipWithError("the plain read differs");
    }
    recordRaw(state, plain);
    recordWall(state, wall);
    list.clearSelection();
}

// Reading every product ticked by select all, as export and batch runs read
// them: a slice at a time, each product's fields taken as a record.
void readAllTicked(benchmark::State& state, int size) {
    ScaleRun* run = runFor(state, size);
    if (!run) return;
    Session& session = *run->session;
    ProductList list(session);
    list.search(QString(), noChoice, noChoice, noChoice, noChoice);
    list.selectAll();
    // Taken once, before the loop; every pass reads exactly these ids.
    const QList<qint64> ids = tickedProducts(session.selIdDic);
    double plain = 0;
    double wall = 0;
    for (auto _ : state) {
        resetPeakMemory();
        const double rssBefore = procStatusMB("VmRSS");
        Stopwatch timer;
        qsizetype read = 0;
        qint64 chars = 0;
        // The callback returns true after each slice.
        readProductSlices(session.prodConn, ids, [&](RecordSet& slice) {
            for (; !slice.atEnd(); slice.next()) {
                // Only the des field's length is summed; this keeps the reads from being optimized
                // away.
                chars += readRecord(slice).text(QStringLiteral("des")).size();
                ++read;
            }
            return true;
        });
        stepDone(state, timer, wall);
        state.counters["peak_MB"] = procStatusMB("VmHWM") - rssBefore;
        state.counters["products"] = double(read);
        benchmark::DoNotOptimize(chars);
        // The count must match both the ticked ids and every row in the table.
        if (read != ids.size() || read != rawCount(run->raw, QString()))
            state.SkipWithError("products were missed");

        timer.restart();
        // The whole table in one statement, with no slicing.
        const QList<qint64> all = rawRows(run->raw, QStringLiteral("select * from prod order by id desc"));
        plain += timer.cpu();
        if (all.size() != read) state.SkipWithError("the plain read differs");
    }
    recordRaw(state, plain);
    recordWall(state, wall);
    list.clearSelection();
}

void registerSize(int size) {
    // Forms names such as "Fill/100000", which --benchmark_filter=/300000 can select.
    const QString suffix = u'/' + QString::number(size);
    const auto add = [&](const char* name, auto&& step) {
        // Each step is registered with manual time in ms; fill and the longer steps override the
        // unit or the iteration count afterwards.
        return benchmark::RegisterBenchmark((QLatin1StringView(name) + suffix).toUtf8().constData(), step)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    };
    // Registered first for its size, so the folder is filled and opened before that size's other
    // steps run.
    add("Fill", [size](benchmark::State& s) { fill(s, size); })->Iterations(1)->Unit(benchmark::kSecond);
    add("StartUp", [size](benchmark::State& s) { startUp(s, size); })->Iterations(3);

    const QString fragment = QStringLiteral("Silk Scarf");
    // The pattern "%Silk Scarf%" matches the fragment anywhere in name1.
    const QString like = u'%' + fragment + u'%';
    std::vector<Search> searches = {
        {.name = "GridFirstPage", .fragment = QString()},
        {.name = "GridLastPage", .fragment = QString(), .lastPage = true},
        {.name = "SearchTitle", .fragment = fragment, .where = QStringLiteral(" where name1 like ?"),
         .params = {like}},
        {.name = "SearchTitleLastPage", .fragment = fragment, .where = QStringLiteral(" where name1 like ?"),
         .params = {like}, .lastPage = true},
        {.name = "SearchGroup", .fragment = QString(), .group = groupNames().at(3),
         .where = QStringLiteral(" where group1 = ?"), .params = {groupNames().at(3)}},
        {.name = "SearchCheckStatus", .fragment = QString(), .checkStatus = QStringLiteral("2"),
         .where = QStringLiteral(" where checkstatus = ?"), .params = {QStringLiteral("2")}},
        {.name = "SearchUploadStatus", .fragment = QString(), .uploadStatus = QStringLiteral("3"),
         .where = QStringLiteral(" where uploadstatus = ?"), .params = {QStringLiteral("3")}},
        {.name = "SearchAllDropDowns", .fragment = QString(), .group = groupNames().at(0),
         .checkStatus = QStringLiteral("0"), .uploadStatus = QStringLiteral("1"),
         .where = QStringLiteral(" where group1 = ? and checkstatus = ? and uploadstatus = ?"),
         .params = {groupNames().at(0), QStringLiteral("0"), QStringLiteral("1")}},
    };
    for (const Search& search : searches)
        add(search.name, [size, search](benchmark::State& s) { gridAction(s, size, search); })->Iterations(5);
    // The category drop-down holds ids known only once the folder is filled.
    add("SearchCategory", [size](benchmark::State& s) {
        ScaleRun* run = runFor(s, size);
        if (!run) return;
        // The second category filled; value gives an empty string if there are fewer than two.
        const QString cate = run->folder.categories.value(1);
        Search search{.name = "SearchCategory", .fragment = QString(), .category = cate,
                      .where = QStringLiteral(" where cate = ?"), .params = {cate}};
        gridAction(s, size, search);
    })->Iterations(5);
    add("SelectAll", [size](benchmark::State& s) { selectAll(s, size); })->Iterations(3);
    add("UntickAfterSelectAll", [size](benchmark::State& s) { untickOne(s, size); })->Iterations(20);
    add("Delete1000Ticked", [size](benchmark::State& s) { deleteTicked(s, size); })->Iterations(2);
    add("ReadAllTicked", [size](benchmark::State& s) { readAllTicked(s, size); })
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
    // Exporting every product takes many minutes; the peak memory of 2,000
    // and of 10,000 ticked shows whether it grows with their number.
    for (int count : {2000, 10000})
        add(count == 2000 ? "ExportTicked2000" : "ExportTicked10000",
            [size, count](benchmark::State& s) { exportTicked(s, size, count); })
            ->Iterations(1)
            ->Unit(benchmark::kSecond);
}

} // namespace

int main(int argc, char** argv) {
    // Made before registering the steps, so that the Qt objects made by every step have an
    // application.
    QCoreApplication app(argc, argv);
    for (int size : {100000, 300000})
        registerSize(size);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Destroys the runs while app still exists.
    runs().clear();
    return 0;
}
