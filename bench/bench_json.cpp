// Reading and writing a document of about 1 MB shaped like product records
// (ids, titles, nested price tables, attributes, picture lists and long HTML
// descriptions with Chinese text), each next to QJsonDocument on the same input.
// The ratio lines at the end divide our median time by QJsonDocument's.

#include "common/json.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <random>

using namespace velmora;
using namespace Qt::StringLiterals;

namespace {

const QStringList chineseSentences = {
    u"本店所有商品均为实物拍摄，颜色可能因显示器不同而略有差异。"_s,
    u"采用优质纯棉面料，柔软舒适，透气性好，适合夏季穿着。"_s,
    u"尺码请参考下方尺码表，如有疑问请联系客服。"_s,
    u"发货前我们会仔细检查每一件商品，确保质量完好。"_s,
    u"支持七天无理由退换货，请保持商品吊牌完整。"_s,
};

const QStringList englishSentences = {
    u"Brand new and high quality, made of soft cotton fabric."_s,
    u"Please allow 1-3cm differences due to manual measurement, thanks!"_s,
    u"Package includes: 1 x T-shirt (other accessories are not included)."_s,
    u"Due to the different monitor and light effect, the actual color may differ slightly."_s,
};

// Builds one HTML description of 12 blocks, each with a Chinese and an English sentence, a picture
// tag and a size table.
QString description(std::mt19937& random) {
    QString html;
    html.reserve(8000);
    html += u"<div class=\"detail\" style=\"width:750px;margin:0 auto;\">\n"_s;
    for (int block = 0; block < 12; ++block) {
        html += u"<p style=\"text-align:center;font-size:14px;\"><span style=\"color:#333333;\">"_s;
        html += chineseSentences[int(random() % chineseSentences.size())];
        html += englishSentences[int(random() % englishSentences.size())];
        // random() is widened to quint64 before the multiplication by 7919, so the product does
        // not wrap at 32 bits.
        html += u"</span></p>\n<p><img src=\"https://ae01.alicdn.com/kf/H"_s +
                QString::number(quint64(random()) * 7919u, 16) + u".jpg\" width=\"750\" alt=\"\"/></p>\n"_s;
        html += u"<table border=\"1\"><tr><td>尺码 Size</td><td>胸围 Bust</td><td>衣长 Length</td></tr>"
                "<tr><td>M</td><td>96cm</td><td>68cm</td></tr></table>\n"_s;
    }
    html += u"</div>"_s;
    return html;
}

// One tier of a price table: a quantity range, a unit price and a fixed 3 days.
Value priceTier(int min, int max, double price) {
    return Dict{{u"min"_s, min}, {u"max"_s, max}, {u"pri"_s, price}, {u"days"_s, 3}};
}

Value productRecord(int n, std::mt19937& random) {
    List pictures;
    for (int i = 0; i < 6; ++i)
        pictures.append(QString(u"https://ae01.alicdn.com/kf/HTB1"_s +
                                QString::number(quint64(random()), 36) + u".jpg"_s));
    // Gives a base from 5.00 to 104.99; for example random() % 10000 = 1234 gives 17.34, a
    // 501-1000 tier of 15.606 and named variants at 18.84 and 19.59.
    const double base = 5 + (random() % 10000) / 100.0;
    // Mixes integers, doubles, strings with Chinese text, a boolean, a null, nested dictionaries
    // and lists, and a price key that is the empty string; braced elements are evaluated in order,
    // so the random draws come in a fixed sequence (n = 1 gives pid "1005001234567891").
    return Dict{
        {u"id"_s, n},
        {u"pid"_s, QString(u"10050012"_s + QString::number(34567890 + n))},
        {u"title"_s, QString(u"2024 Summer Women's T-shirt 夏季新款纯棉短袖 Loose O-neck Tops No."_s +
                             QString::number(n))},
        {u"keyword"_s, u"t-shirt,women,summer,cotton,短袖"_s},
        {u"price"_s, Dict{{QString(), List{priceTier(1, 500, base), priceTier(501, 1000, base * 0.9)}},
                          {u"红色 S"_s, List{priceTier(1, 500, base + 1.5)}},
                          {u"Black XL"_s, List{priceTier(1, 500, base + 2.25)}}}},
        {u"attr"_s, Dict{{u"Brand Name"_s, u"NoEnName_Null"_s},
                         {u"材质"_s, u"棉"_s},
                         {u"Origin"_s, u"CN(Origin)"_s},
                         {u"Sleeve Length(cm)"_s, u"Short"_s},
                         {u"Pattern Type"_s, u"Solid"_s}}},
        {u"pic"_s, pictures},
        {u"ship"_s, Dict{{u"CAINIAO_STANDARD"_s, Dict{{u"type"_s, u"free"_s}, {u"discount"_s, 0}}}}},
        {u"weight"_s, 0.35},
        {u"stock"_s, 999},
        {u"online"_s, true},
        {u"note"_s, Value::null()},
        {u"des"_s, description(random)},
    };
}

// One input in all its forms: the value tree, our escaped and raw texts, their UTF-8 bytes, and
// Qt's parse of the raw bytes.
struct Documents {
    Value value;
    QString escaped; // our writer's default form: \uXXXX for everything beyond ASCII
    QString raw;     // characters as they are, like a marketplace answer
    QByteArray escapedUtf8;
    QByteArray rawUtf8;
    QJsonDocument qt;
};

// Built only on the first call, as a function-local static with seed 42, so every benchmark reads
// the same document.
const Documents& documents() {
    static const Documents docs = [] {
        Documents d;
        std::mt19937 random(42);
        List records;
        qsizetype bytes = 0;
        // Records are added until their raw UTF-8 sizes, plus one byte each for the separating
        // comma, reach 1,000,000, so the document ends just over 1 MB.
        for (int n = 1; bytes < 1'000'000; ++n) {
            Value record = productRecord(n, random);
            bytes += json::toJson(record, json::TextMode::Raw).toUtf8().size() + 1;
            records.append(std::move(record));
        }
        d.value = records;
        d.escaped = json::toJson(d.value);
        d.raw = json::toJson(d.value, json::TextMode::Raw);
        d.escapedUtf8 = d.escaped.toUtf8();
        d.rawUtf8 = d.raw.toUtf8();
        QJsonParseError error;
        d.qt = QJsonDocument::fromJson(d.rawUtf8, &error);
        // The program stops if Qt cannot parse the raw bytes, or if either of our texts changes
        // after a parse and rewrite, so no timing is reported for a document that does not read
        // back.
        if (error.error != QJsonParseError::NoError || json::toJson(json::parse(d.escaped)) != d.escaped ||
            json::toJson(json::parse(d.raw), json::TextMode::Raw) != d.raw) {
            std::fprintf(stderr, "benchmark document does not read back\n");
            std::abort();
        }
        std::fprintf(stderr, "%d records; escaped %lld characters (%lld bytes UTF-8), raw %lld bytes UTF-8\n",
                     int(records.count()), qlonglong(d.escaped.size()), qlonglong(d.escapedUtf8.size()),
                     qlonglong(d.rawUtf8.size()));
        return d;
    }();
    return docs;
}

void BM_ParseEscaped_Ours(benchmark::State& state) {
    const QString& text = documents().escaped;
    for (auto _ : state)
        benchmark::DoNotOptimize(json::parse(text));
    // Throughput counts UTF-8 bytes even though the input is a QString, so the rate compares with
    // Qt's parse of escapedUtf8.
    state.SetBytesProcessed(state.iterations() * documents().escapedUtf8.size());
}

void BM_ParseEscaped_Qt(benchmark::State& state) {
    const QByteArray& text = documents().escapedUtf8;
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(text));
    state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_ParseRaw_Ours(benchmark::State& state) {
    const QString& text = documents().raw;
    for (auto _ : state)
        benchmark::DoNotOptimize(json::parse(text));
    state.SetBytesProcessed(state.iterations() * documents().rawUtf8.size());
}

// Includes decoding the UTF-8 bytes, the input QJsonDocument starts from.
void BM_ParseRawFromUtf8_Ours(benchmark::State& state) {
    const QByteArray& bytes = documents().rawUtf8;
    for (auto _ : state)
        benchmark::DoNotOptimize(json::parse(QString::fromUtf8(bytes)));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_ParseRaw_Qt(benchmark::State& state) {
    const QByteArray& text = documents().rawUtf8;
    for (auto _ : state)
        benchmark::DoNotOptimize(QJsonDocument::fromJson(text));
    state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_Write_Ours(benchmark::State& state) {
    const Value& value = documents().value;
    for (auto _ : state)
        benchmark::DoNotOptimize(json::toJson(value));
    // Measured against the size of the escaped text this writer produces.
    state.SetBytesProcessed(state.iterations() * documents().escapedUtf8.size());
}

void BM_WriteRaw_Ours(benchmark::State& state) {
    const Value& value = documents().value;
    for (auto _ : state)
        benchmark::DoNotOptimize(json::toJson(value, json::TextMode::Raw));
    state.SetBytesProcessed(state.iterations() * documents().rawUtf8.size());
}

void BM_Write_Qt(benchmark::State& state) {
    const QJsonDocument& document = documents().qt;
    for (auto _ : state)
        benchmark::DoNotOptimize(document.toJson(QJsonDocument::Compact));
    // Qt's compact output is measured against the raw byte count, the size BM_WriteRaw_Ours also
    // reports, so the two rates share one size.
    state.SetBytesProcessed(state.iterations() * documents().rawUtf8.size());
}

// Console output as usual, plus the median times of each benchmark.
class MedianCollector : public benchmark::ConsoleReporter {
public:
    // The median times in the benchmarks' unit, milliseconds here, taken from the adjusted real
    // and CPU times.
    struct Times {
        double real = 0;
        double cpu = 0;
    };
    // Keyed by function name, the same names the ratio pairs in main look up.
    std::map<std::string, Times> medians;

    // Normal console output comes first; then the medians are recorded for the ratio lines.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // A median aggregate always replaces the entry, while a plain iteration run fills it
            // only when it is empty, so output without aggregates still yields a time and a later
            // median takes over.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[run.run_name.function_name] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
            else if (run.run_type == Run::RT_Iteration && !medians.count(run.run_name.function_name))
                medians[run.run_name.function_name] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
        }
    }
};

} // namespace

// Each benchmark runs 5 repetitions in milliseconds and reports only its aggregates, whose median
// the reporter keeps.
#define VELMORA_JSON_BENCH(name)                                                                             \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)

VELMORA_JSON_BENCH(BM_ParseEscaped_Ours);
VELMORA_JSON_BENCH(BM_ParseEscaped_Qt);
VELMORA_JSON_BENCH(BM_ParseRaw_Ours);
VELMORA_JSON_BENCH(BM_ParseRawFromUtf8_Ours);
VELMORA_JSON_BENCH(BM_ParseRaw_Qt);
VELMORA_JSON_BENCH(BM_Write_Ours);
VELMORA_JSON_BENCH(BM_WriteRaw_Ours);
VELMORA_JSON_BENCH(BM_Write_Qt);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Builds the document before any run, so its construction and its record count line fall
    // outside every benchmark's timing.
    documents();
    MedianCollector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    // Each pair sets ours against Qt on the same input: both raw parsers are compared with
    // BM_ParseRaw_Qt, and both writers with the one Qt writer.
    const std::pair<const char*, const char*> pairs[] = {
        {"BM_ParseEscaped_Ours", "BM_ParseEscaped_Qt"},
        {"BM_ParseRaw_Ours", "BM_ParseRaw_Qt"},
        {"BM_ParseRawFromUtf8_Ours", "BM_ParseRaw_Qt"},
        {"BM_Write_Ours", "BM_Write_Qt"},
        {"BM_WriteRaw_Ours", "BM_Write_Qt"},
    };
    // CPU time is the steadier measure on a busy machine; both are shown.
    std::cout << "\nMedian time ratio, ours / QJsonDocument (below 1 is faster):\n";
    for (const auto& [ours, qt] : pairs) {
        // A pair is skipped when either side did not run, for example when a --benchmark_filter
        // leaves it out.
        if (reporter.medians.count(ours) && reporter.medians.count(qt)) {
            const auto& a = reporter.medians[ours];
            const auto& b = reporter.medians[qt];
            std::printf("  %-26s / %-20s CPU %.2f  real %.2f\n", ours, qt, a.cpu / b.cpu, a.real / b.real);
        }
    }
    benchmark::Shutdown();
    return 0;
}
