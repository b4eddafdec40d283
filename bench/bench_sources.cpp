// Following the source of 1,000 products collected from the sandbox's Taobao
// host: every product page read again (four requests at a time to the host),
// read with the Taobao collector, and the readings kept. The kept source
// price is 25.5 yuan, which 999 of the pages no longer show, and every 20th
// page shows a stock of 0, so the change list is long.
// Wall clock is what the seller waits; the loopback transfers and the
// sandbox's own page building are inside it.

#include "collect/sourcerefresh.h"
#include "sandboxaccount.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace velmora;
using namespace Qt::StringLiterals;

namespace {

constexpr int productCount = 1000;

struct Fixture : bench::SandboxAccount {
    QList<qint64> ids;

    Fixture() { ok = ok && addProducts(); }

    // Products as collected: the page's address and the source price kept.
    bool addProducts() {
        Database& prod = session.prodConn;
        prod.beginTransaction();
        for (int item = 1; item <= productCount; ++item) {
            const QString url = sandbox.baseUrl(sandbox::Host::Taobao) + u"/item.htm?id="_s + QString::number(item);
            const QString table = u"{\"\":[{\"min\":1,\"max\":500,\"pri\":25.5,\"days\":3}]}"_s;
            if (!prod.exec(u"insert into prod (name1, url, price) values (?, ?, ?)"_s,
                           {QString(u"Keyboard case "_s + QString::number(item)), url, table}))
                return false;
            const qint64 id = prod.lastInsertId();
            if (!keepSourcePrice(prod, id, SourcePrice{u"CNY"_s, table})) return false;
            ids.append(id);
            if (item % 20 == 1) sandbox.setMarketItem(sandbox::Host::Taobao, item, sandbox::MarketItem{0, 0, 0});
        }
        return prod.commit();
    }
};

void refreshSources(benchmark::State& state) {
    static Fixture fx;
    if (!fx.ok) return state.SkipWithError("no staged program folder or sandbox");
    CommandContext cx{fx.session, fx.interaction, fx.progress, fx.grid};
    SourceReading reading;
    for (auto _ : state) reading = readSources(cx, fx.ids);
    state.counters["read"] = reading.read;
    state.counters["gone"] = reading.gone;
    state.counters["failed"] = double(reading.failures.size());
    state.counters["price_changes"] = priceChangeCount(reading);
    if (reading.read != productCount) state.SkipWithError("not every source was read");
}
BENCHMARK(refreshSources)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(5)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
