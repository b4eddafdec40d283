// Pattern matching over a large page as collecting does it: a global search
// with groups, a replace of every match, and a test, on mixed ASCII and
// non-ASCII text (the case-insensitive Unicode matching must stay fast).

#include "common/regex.h"

#include <benchmark/benchmark.h>

using namespace velmora;
using namespace Qt::StringLiterals;

namespace {

// About 1 MB of product-page-like text with Latin, accented and CJK words.
const QString& page() {
    static const QString text = [] {
        QString out;
        const QString row =
            u"<li class=\"item\"><a href=\"/item/1005001234.html\">Robe d'été CAFÉ crème 女装连衣裙</a>"
            u"<span class=\"price\">US $12.50</span></li>\n"_s;
        while (out.size() < 1'000'000)
            out += row;
        return out;
    }();
    return text;
}

void globalSearch(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(regexMatches(page(), u"<a href=\"(.*?)\">(.*?)</a>"_s, true));
}
BENCHMARK(globalSearch)->Unit(benchmark::kMillisecond);

void replaceEveryMatch(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(regexReplace(page(), u"café|été"_s, QString()));
}
BENCHMARK(replaceEveryMatch)->Unit(benchmark::kMillisecond);

void testWithoutMatch(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(regexTest(page(), u"wholesale|free shipping"_s));
}
BENCHMARK(testWithoutMatch)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
