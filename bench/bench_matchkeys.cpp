// Category matching as collection does it: 100 collected category texts, each
// one part, against 6,000 leaf category paths, threshold 3350, forceBest 1.
// A plain transcription of the scoring (regular-expression words, full
// edit-distance table, every option scored) checks the fast matcher's results
// before anything is timed.

#include "common/json.h"
#include "common/keymatcher.h"
#include "common/regex.h"
#include "common/text.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

using namespace velmora;
using namespace Qt::StringLiterals;

namespace {

// Options are added until the Dict holds this many entries.
constexpr int leafCount = 6000;
constexpr int textCount = 100;
// Handed to the fast matcher; the reference applies it only when forceBest is not 1, so with
// forceBest 1 here it never changes the reference's key.
constexpr int threshold = 3350;

// Thirty qualifiers, placed inside each option path and sometimes in front of a text.
const QStringList qualifiers{u"Women's"_s, u"Men's"_s,   u"Kids"_s,    u"Summer"_s,   u"Winter"_s,
                             u"Casual"_s,  u"Sports"_s,  u"Vintage"_s, u"Wireless"_s, u"Portable"_s,
                             u"Mini"_s,    u"Smart"_s,   u"Outdoor"_s, u"Home"_s,     u"Professional"_s,
                             u"LED"_s,     u"Leather"_s, u"Cotton"_s,  u"Plastic"_s,  u"Metal"_s,
                             u"Wooden"_s,  u"Baby"_s,    u"Travel"_s,  u"Car"_s,      u"Kitchen"_s,
                             u"Office"_s,  u"Party"_s,   u"Wedding"_s, u"Beach"_s,    u"Garden"_s};
const QStringList extras{u"new"_s, u"2024"_s, u"hot"_s,  u"sale"_s,
                         u"set"_s, u"for"_s,  u"high"_s, u"quality"_s};

// First- and second-level names of the real AliExpress list in seed/.
// Without it the benchmark would measure something else, so it stops.
QList<QPair<QString, QString>> categoryNames() {
    QList<QPair<QString, QString>> names;
    QFile file(qEnvironmentVariable("VELMORA_SEED_DIR", QStringLiteral(VELMORA_SEED_DIR)) +
               u"/aliexpress-category-list-l1-l2-2024.json"_s);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "bench_matchkeys: cannot read %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
    // A missing key along result, resultList gives an empty array, which ends in the empty-names
    // exit below.
    const QJsonArray top = QJsonDocument::fromJson(file.readAll())[u"result"_s][u"resultList"_s].toArray();
    // Pairs each named child with its group's name; children without a name are skipped.
    for (const QJsonValue& group : top)
        for (const QJsonValue& child : group[u"list"_s].toArray())
            if (!child[u"name"_s].toString().isEmpty())
                names.append({group[u"name"_s].toString(), child[u"name"_s].toString()});
    if (names.isEmpty()) {
        std::fprintf(stderr, "bench_matchkeys: no category names in %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
    return names;
}

struct Workload {
    Dict options;
    QStringList texts;
};

Workload makeWorkload() {
    Workload w;
    const auto names = categoryNames();
    // Fixed seed: the texts are the same on every run, so results and timings compare across runs.
    std::mt19937 random(2024);
    // Stops on the Dict's count rather than on i; keys are 200000000 + i, and the names list is
    // cycled as often as needed.
    for (int i = 0; w.options.count() < leafCount; ++i) {
        const auto& [first, second] = names[i % names.size()];
        // Adds 7 for each completed pass over the names, so a name's qualifier moves between
        // passes; with 100 names, i = 105 is name 5 on the second pass and takes qualifier (1 * 7
        // + 105) % 30 = 22.
        const QString& qualifier = qualifiers[(i / names.size() * 7 + i) % qualifiers.size()];
        // The option text is group >> name >> qualifier name, so the second-level name appears
        // twice.
        w.options.set(QString::number(200000000 + i),
                      QString(first + u" >> "_s + second + u" >> "_s + qualifier + u' ' + second));
    }
    for (int i = 0; i < textCount; ++i) {
        const auto& [first, second] = names[random() % names.size()];
        // Keeps at most the first three words of the second-level name.
        QStringList words = second.split(u' ', Qt::SkipEmptyParts);
        while (words.size() > 3)
            words.removeLast();
        // About half the texts get a qualifier in front.
        if (random() % 2) words.prepend(qualifiers[random() % qualifiers.size()]);
        // One-word texts always get an extra and others about a third of the time; for one-word
        // texts the short-circuit skips the draw, which is part of the fixed sequence.
        if (words.size() < 2 || random() % 3 == 0) words.append(extras[random() % extras.size()]);
        QString text = words.join(u' ');
        if (random() % 2) text = text.toLower();
        w.texts.append(text);
    }
    return w;
}

const Workload& workload() {
    // Built on first use and shared; resultsAgree calls it before any benchmark, so generation is
    // never inside a timed loop.
    static const Workload w = makeWorkload();
    return w;
}

// ---- the plain reference ----

int plainDistance(const QString& a, const QString& b) {
    // Levenshtein table of (|a|+1) × (|b|+1) cells; cell [i][j] is the edit distance between the
    // first i characters of a and the first j of b.
    std::vector<std::vector<int>> table(size_t(a.size()) + 1, std::vector<int>(size_t(b.size()) + 1));
    for (size_t i = 0; i <= size_t(a.size()); ++i)
        table[i][0] = int(i);
    for (size_t j = 0; j <= size_t(b.size()); ++j)
        table[0][j] = int(j);
    for (size_t i = 1; i <= size_t(a.size()); ++i)
        for (size_t j = 1; j <= size_t(b.size()); ++j)
            table[i][j] = std::min({table[i - 1][j] + 1, table[i][j - 1] + 1,
                                    table[i - 1][j - 1] + (a[qsizetype(i - 1)] != b[qsizetype(j - 1)])});
    return table.back().back();
}

int plainRound(double value) {
    return int(std::nearbyint(value)); // the default rounding mode: halves to even
}

int plainSimilarity(const QString& a, const QString& b) {
    const auto longest = std::max(a.size(), b.size());
    // Two empty strings count as identical; this also avoids dividing by zero.
    if (longest == 0) return 100;
    // Distance over the longer length as a percentage: "cat" and "cut" give (1 - 1/3) * 100 =
    // 66.7, rounded to 67.
    return plainRound((1.0 - double(plainDistance(a, b)) / double(longest)) * 100.0);
}

QStringList plainWords(const QString& text) {
    QStringList words;
    // Each match's first capture is a run of characters from a-z and 0-9; the separators around it
    // are consumed by the pattern.
    for (const QStringList& row : regexMatches(text, u"[^a-z0-9]*([a-z0-9]+)[^a-z0-9]*"_s, true))
        if (!row.value(0).isEmpty() && !words.contains(row[0])) words.append(row[0]);
    return words;
}

int plainScore(QString a, QString b, bool wordsOnly) {
    // Hyphens vanish before splitting, so "e-bike" becomes the single word "ebike".
    a.remove(u'-');
    b.remove(u'-');
    // Distinct words of both texts together, the denominator of the overlap.
    const QStringList all = plainWords(a + u' ' + b);
    const QStringList wordsA = plainWords(a);
    const QStringList wordsB = plainWords(b);
    if (all.isEmpty()) return 0;
    // Commas around every word make the lookup whole-word: ",set," is not found inside ",sets,".
    const QString joinedA = u',' + wordsA.join(u',') + u',';
    int common = 0;
    for (const QString& word : wordsB)
        common += joinedA.contains(u',' + word + u',', Qt::CaseInsensitive);
    // Example: A has red, silk, scarf and B has silk, scarf: 3 distinct words, 2 shared, overlap
    // 67.
    const int overlap = plainRound(double(common) / double(all.size()) * 100.0);
    // Two single words: an equal pair scores 10100 at once, otherwise letter similarity times 50.
    if (wordsA.size() == 1 && wordsB.size() == 1)
        return trimBlanks(a).toLower() == trimBlanks(b).toLower() ? 10100 : plainSimilarity(a, b) * 50;
    // Overlap dominates and similarity (or a flat 100) breaks ties; overlap 67 with similarity 80
    // gives 6780, above the threshold of 3350.
    return overlap * 100 + (wordsOnly ? 100 : plainSimilarity(a, b));
}

QString plainMatchKeys(const Dict& options, const QString& text, int forceBest, bool wordsOnly) {
    int best = 0;
    QString key;
    for (qsizetype i = 0; i < options.count(); ++i) {
        const int score = plainScore(text, options.valueAt(i).toText(), wordsOnly);
        // 10100 is the highest score plainScore can give, so the first option reaching it ends the
        // search.
        if (score == 10100) {
            key = options.keyAt(i);
            best = score;
            break;
        }
        // Strictly greater: among equal scores the earliest option keeps the key.
        if (score > best) {
            key = options.keyAt(i);
            best = score;
        }
    }
    // With forceBest 1 the best key is returned even below threshold; it stays empty only when no
    // option scored above 0.
    return forceBest != 1 && best < threshold ? QString() : key;
}

// ---- benchmarks ----

void matcherBuiltOnce(benchmark::State& state) {
    const Workload& w = workload();
    const bool wordsOnly = state.range(0) != 0;
    // Built before the timed loop, so only matching is measured.
    const KeyMatcher matcher(w.options);
    for (auto _ : state)
        for (const QString& text : w.texts)
            benchmark::DoNotOptimize(matcher.matchKeys(text, 1, threshold, u"|||"_s, QString(), wordsOnly));
}
// Runs once with word overlap only and once with letter similarity added.
BENCHMARK(matcherBuiltOnce)->ArgName("wordsOnly")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void freeMatchKeys(benchmark::State& state) {
    const Workload& w = workload();
    const bool wordsOnly = state.range(0) != 0;
    // The free function gets the Dict on every call; no KeyMatcher is kept between texts.
    for (auto _ : state)
        for (const QString& text : w.texts)
            benchmark::DoNotOptimize(
                matchKeys(w.options, text, 1, threshold, u"|||"_s, QString(), wordsOnly));
}
BENCHMARK(freeMatchKeys)->ArgName("wordsOnly")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void plainReference(benchmark::State& state) {
    const Workload& w = workload();
    const bool wordsOnly = state.range(0) != 0;
    for (auto _ : state)
        for (const QString& text : w.texts)
            benchmark::DoNotOptimize(plainMatchKeys(w.options, text, 1, wordsOnly));
}
// One iteration per argument: each run matches the 100 texts once with the slow reference.
BENCHMARK(plainReference)->ArgName("wordsOnly")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

// The fast results must be those of the reference, for both kinds of score.
bool resultsAgree() {
    const Workload& w = workload();
    const KeyMatcher matcher(w.options);
    int differences = 0;
    int taken = 0;
    for (const bool wordsOnly : {true, false}) {
        for (const QString& text : w.texts) {
            const QString expected = plainMatchKeys(w.options, text, 1, wordsOnly);
            const QString fast = matcher.matchKeys(text, 1, threshold, u"|||"_s, QString(), wordsOnly);
            // Counts texts for which the fast matcher returned a key.
            taken += !fast.isEmpty();
            // Compared as strings, so an empty result on one side and a key on the other also
            // counts.
            if (fast != expected) {
                ++differences;
                std::fprintf(stderr, "different for \"%s\": %s, reference %s\n", qPrintable(text),
                             qPrintable(fast), qPrintable(expected));
            }
        }
    }
    std::fprintf(stderr, "%d options, %d texts, %d keys taken, %d differences\n", int(w.options.count()),
                 int(w.texts.size()), taken, differences);
    return differences == 0;
}

} // namespace

int main(int argc, char** argv) {
    // The agreement check runs before the benchmark library sees the arguments; a mismatch exits 1
    // with nothing timed.
    if (!resultsAgree()) return 1;
    benchmark::Initialize(&argc, argv);
    // Unknown flags end the program with 1 rather than being ignored.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
