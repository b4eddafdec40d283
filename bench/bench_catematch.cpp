// The category mapping of one collection run: 200 collected category texts
// against 6,000 leaf categories in table cate, as matchCollectedCates does it
// (leaves read once, one prepared matcher, nam/va dictionaries loaded for the
// distinct leaves). Goal: under 0.5 s per run. Also the category fallback
// of one product by its title.

#include "backoffice/catematch.h"
#include "common/json.h"
#include "storage/database.h"

#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <random>

using namespace velmora;
using namespace Qt::StringLiterals;

namespace {

// Must equal tops.size() x seconds.size() x leaves per parent (15 x 20 x 20), or the leaf count
// check in BM_CategoryMappingOfARun fails; the table builds leafCount / 300 leaves under each
// second-level row.
constexpr int leafCount = 6000;
// The number of distinct texts collectedTexts returns; its loop keeps drawing until it has this
// many.
constexpr int collectedCount = 200;

const QStringList tops{u"Women's Clothing"_s,  u"Men's Clothing"_s,         u"Phones & Telecommunications"_s,
                       u"Computer & Office"_s, u"Consumer Electronics"_s,   u"Jewelry & Accessories"_s,
                       u"Home & Garden"_s,     u"Luggage & Bags"_s,         u"Shoes"_s,
                       u"Mother & Kids"_s,     u"Sports & Entertainment"_s, u"Beauty & Health"_s,
                       u"Watches"_s,           u"Toys & Hobbies"_s,         u"Automobiles & Motorcycles"_s};
const QStringList seconds{u"Dresses"_s,  u"Tops"_s,      u"Cases"_s,    u"Chargers"_s,  u"Cables"_s,
                          u"Lamps"_s,    u"Necklaces"_s, u"Earrings"_s, u"Backpacks"_s, u"Boots"_s,
                          u"Sneakers"_s, u"Dolls"_s,     u"Makeup"_s,   u"Skin Care"_s, u"Tools"_s,
                          u"Kitchen"_s,  u"Bedding"_s,   u"Lighting"_s, u"Storage"_s,   u"Parts"_s};
// Exactly 20 entries here and in nouns: the title benchmark draws random() % 20 into both lists.
const QStringList qualifiers{u"Casual"_s,  u"Vintage"_s, u"Wireless"_s, u"Portable"_s, u"Mini"_s,
                             u"Smart"_s,   u"Outdoor"_s, u"LED"_s,      u"Leather"_s,  u"Cotton"_s,
                             u"Plastic"_s, u"Metal"_s,   u"Wooden"_s,   u"Baby"_s,     u"Travel"_s,
                             u"Car"_s,     u"Office"_s,  u"Party"_s,    u"Wedding"_s,  u"Beach"_s};
const QStringList nouns{u"Set"_s,   u"Holder"_s, u"Cover"_s, u"Kit"_s,    u"Organizer"_s,
                        u"Pack"_s,  u"Stand"_s,  u"Bag"_s,   u"Case"_s,   u"Box"_s,
                        u"Strap"_s, u"Mat"_s,    u"Light"_s, u"Bottle"_s, u"Brush"_s,
                        u"Pen"_s,   u"Cup"_s,    u"Hook"_s,  u"Clip"_s,   u"Ring"_s};

// Every leaf row stores these two texts in nam and va; values is keyed by the same attribute keys
// as attributes.
const QString attributes = uR"({"s284_1_":"Gender","s14_2_,":"Color","s200000639_1_,":"Material"})"_s;
const QString values =
    uR"({"s284_1_":{"611":"Women","612":"Men"},"s14_2_,":{"29":"White","193":"Black"},"s200000639_1_,":{"47":"Cotton"}})"_s;

// A data file with 6,000 leaves under 15 x 20 parents, every leaf with
// attribute dictionaries.
struct LeafTable {
    // Declared before db, so it is built first and destroyed last, and the database file lives
    // inside it for the table's whole life.
    QTemporaryDir dir;
    Database db;
    // Leaf names in insertion order, the pool collectedTexts draws from.
    QStringList leafNames;

    LeafTable() {
        db.open(dir.path() + u"/data.jpg"_s, u"bench"_s, Database::OpenMode::Create);
        db.execScript(
            u"create table cate (id integer primary key autoincrement, txt text, lang smallint, "
            "val text, pathtxt text, fatherval text, attrjson text, isyz boolean not null default 0, "
            "nam text, va text); create index cate_val on cate (val);"_s);
        // One transaction around all 6,315 inserts (15 tops, 300 seconds, 6,000 leaves), written
        // together at commit.
        db.beginTransaction();
        // A running number shared by all rows, so a top's children follow it; top and second rows
        // store it as val, and leaves store 300000000 + id.
        int id = 1;
        for (const QString& top : tops) {
            const QString topId = QString::number(id++);
            db.exec(
                u"insert into cate (txt, lang, val, fatherval, attrjson, isyz) values (?, 0, ?, '', '[]', 0)"_s,
                {top, topId});
            for (const QString& second : seconds) {
                const QString secondId = QString::number(id++);
                db.exec(
                    u"insert into cate (txt, lang, val, fatherval, attrjson, isyz) values (?, 0, ?, ?, '[]', 0)"_s,
                    {second, secondId, topId});
                // For example, the first leaf takes id 3 (top 1, second 2), qualifier 0 "Casual"
                // and noun 3 % 20 "Kit", giving "Casual Dresses Kit" with val 300000003; n /
                // qualifiers.size() is 0 here since n stays below 20, and each top's 421 ids shift
                // the noun by one, so no leaf name repeats.
                for (int n = 0; n < leafCount / (tops.size() * seconds.size()); ++n) {
                    const QString leaf = qualifiers[n % qualifiers.size()] + u' ' + second + u' ' +
                                         nouns[(n / qualifiers.size() + id) % nouns.size()];
                    leafNames.append(leaf);
                    db.exec(u"insert into cate (txt, lang, val, pathtxt, fatherval, attrjson, isyz, nam, va) "
                            "values (?, 0, ?, ?, ?, '[]', 1, ?, ?)"_s,
                            {leaf, QString::number(300000000 + id++),
                             QString(top + u" >> "_s + second + u" >> "_s + leaf), secondId, attributes,
                             values});
                }
            }
        }
        db.commit();
    }
};

// Category texts as the collectors read them: a leaf's words reordered,
// some dropped, some added.
QStringList collectedTexts(const QStringList& leafNames) {
    // The fixed seed makes every run match the same 200 texts.
    std::mt19937 random(7);
    QStringList texts;
    while (texts.size() < collectedCount) {
        QStringList words = leafNames[int(random() % leafNames.size())].split(u' ');
        std::shuffle(words.begin(), words.end(), random);
        // Dropping a word, or adding two, means a text need not equal any leaf name, as with real
        // collected texts.
        if (random() % 2) words.removeLast();
        if (random() % 3 == 0) words.append(u"2024 new"_s);
        const QString text = words.join(u' ');
        // Duplicates are skipped, so the result holds exactly collectedCount distinct texts.
        if (!texts.contains(text)) texts.append(text);
    }
    return texts;
}

void BM_CategoryMappingOfARun(benchmark::State& state) {
    LeafTable table;
    const QStringList texts = collectedTexts(table.leafNames);
    Dict collected;
    // Each text is a key with an empty value, a collected category still to be mapped.
    for (const QString& text : texts)
        collected.set(text, QString());

    for (auto _ : state) {
        // Fresh copies each pass, so every iteration starts from the same empty-valued texts and
        // empty nam and va; the LeafMatcher is built inside the timed loop, as it is once per run.
        Dict cates = collected;
        Dict nam;
        Dict va;
        const LeafMatcher leaves(table.db);
        matchCollectedCates(table.db, &leaves, cates, nam, va, nullptr);
        // A matcher that read fewer leaves, or a pass that filled no nam, fails the benchmark
        // instead of reporting a fast time.
        if (leaves.leafCount() != leafCount || nam.isEmpty()) state.SkipWithError("leaves missing");
        benchmark::DoNotOptimize(cates);
    }
    state.counters["leaves"] = leafCount;
    state.counters["collected"] = collectedCount;
}
BENCHMARK(BM_CategoryMappingOfARun)->Unit(benchmark::kMillisecond);

// Products whose pages name no category: their titles (longer than category
// texts) are matched against the run's prepared leaves, one at a time.
// Goal: the fallback of one product stays well under the 50 ms of a
// collected product's own work.
void BM_CategoryFromTitle(benchmark::State& state) {
    LeafTable table;
    std::mt19937 random(11);
    QStringList titles;
    for (const QString& text : collectedTexts(table.leafNames))
        titles.append(u"Hot Sale "_s + text + u" for Women Men Gift "_s + qualifiers[int(random() % 20)] +
                      u' ' + nouns[int(random() % 20)] + u" Free Shipping"_s);
    // Built once outside the loop, so only leafFor is timed.
    const LeafMatcher leaves(table.db);
    qsizetype next = 0;
    for (auto _ : state) {
        // Cycles through the titles, with next wrapping by modulo.
        const QString leaf = leaves.leafFor(titles[next++ % titles.size()]);
        if (leaf.isEmpty()) state.SkipWithError("no leaf for a title");
        benchmark::DoNotOptimize(leaf);
    }
    state.counters["leaves"] = leafCount;
}
BENCHMARK(BM_CategoryFromTitle)->Unit(benchmark::kMillisecond);

} // namespace

// The library's standard main: it parses the benchmark flags and runs both benchmarks, with no Qt
// application object.
BENCHMARK_MAIN();
