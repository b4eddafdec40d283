// "检查产品" on one account of 100,000 products: wall clock (processor time
// beside it) of checkProducts over every product, median and spread of
// several runs, in the folder bench_scale fills.

#include "scalefolder.h"

#include "backoffice/prepublishcheck.h"
#include "productlist/productlist.h"
#include "startup/configuration.h"
#include "startup/connections.h"
#include "startup/session.h"
#include "storage/queries.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace velmora;

namespace {

// Processor time of all the process's threads, so work that checkProducts hands to other threads
// counts too.
double processorSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The first three fields of /proc/loadavg (the 1, 5 and 15 minute averages), shown to judge how
// busy the machine was; "?" if the file cannot be read.
QString loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(u' ', 0, 2);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Optional arguments: the product count (default 100,000) and the number of runs (default 5).
    const int products = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;

    bench::ScaleFolder folder;
    QString why;
    // Fills the folder with that many products; on failure why holds the reason and nothing is
    // measured.
    if (!folder.fill(products, &why)) {
        std::fprintf(stderr, "bench_check: %s\n", qPrintable(why));
        return 1;
    }
    Session session(folder.dir.path());
    if (!openConnections(session)) return 1;
    ConfigurationResult configuration =
        loadConfiguration(session.network, session.settings, session.curAccount, session.programFolder, 0);
    if (!configuration.ok) return 1;
    // The loaded documents go to the session before refreshBasedic runs, and all of this setup
    // stays outside the timed loop.
    session.setDocuments(std::move(configuration.documents));
    ProductList(session).refreshBasedic();
    // Ids are read once, so every run checks the same list.
    const QList<qint64> ids = productIds(session.prodConn, ProductFilter());

    std::vector<double> walls;
    std::vector<double> processor;
    int failed = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer wall;
        // Processor time is read just before the wall clock starts, and both are read again right
        // after checkProducts returns.
        const double cpu = processorSeconds();
        wall.start();
        const QList<ProductCheck> checks = checkProducts(session, ids);
        walls.push_back(double(wall.nsecsElapsed()) / 1e9);
        processor.push_back(processorSeconds() - cpu);
        // The printed failure count is the last run's; the first failing product's problems are
        // shown only once, on run 0.
        failed = failedChecks(checks);
        if (run == 0 && failed > 0) {
            const auto first = std::find_if(checks.cbegin(), checks.cend(), [](const ProductCheck& c) { return !c.passed(); });
            std::printf("first failing product: %s\n", qPrintable(first->problems.join(QStringLiteral("; "))));
        }
    }
    // Sorted so that index size / 2 is the median: with 5 runs it is the third smallest, and with
    // an even count the upper of the two middle values.
    std::sort(walls.begin(), walls.end());
    std::sort(processor.begin(), processor.end());
    std::printf("checked %lld products, %d failed; %d runs\n", qlonglong(ids.size()), failed, runs);
    std::printf("wall: median %.2f s (min %.2f, max %.2f); processor: median %.2f s; load average %s\n",
                walls[walls.size() / 2], walls.front(), walls.back(), processor[processor.size() / 2],
                qPrintable(loadAverage()));
    return 0;
}
