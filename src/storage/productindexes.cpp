#include "storage/productindexes.h"

#include "common/progress.h"
#include "common/text.h"

#include <QSet>

#include <atomic>
#include <chrono>
#include <future>

namespace velmora {

namespace {

struct ProductIndex {
    const char16_t* name;
    const char16_t* sql;
};

// The title index holds the drop-downs' columns too, so that a title search
// combined with any drop-down is answered from the index alone.
const ProductIndex productIndexes[] = {
    {u"prod_title", u"create index if not exists prod_title on prod (name1, group1, checkstatus, uploadstatus, cate)"},
    {u"prod_cate", u"create index if not exists prod_cate on prod (cate)"},
    {u"prod_group1", u"create index if not exists prod_group1 on prod (group1)"},
    {u"prod_checkstatus", u"create index if not exists prod_checkstatus on prod (checkstatus)"},
    {u"prod_uploadstatus", u"create index if not exists prod_uploadstatus on prod (uploadstatus)"},
};

// The number of products, kept by two triggers, so that counting every
// product reads one row: counting them on an index reads the whole index,
// thousands of scattered pages of a large file not yet in memory, which is
// what the grid does first when the program starts. Made whole or not at
// all, from the products the file holds.
const char16_t* const productCounterSql =
    u"savepoint product_counter;"
    u"create table if not exists prod_count (n integer not null);"
    u"drop trigger if exists prod_count_add;"
    u"drop trigger if exists prod_count_drop;"
    u"delete from prod_count;"
    u"insert into prod_count (n) select count(*) from prod;"
    u"create trigger prod_count_add after insert on prod begin update prod_count set n = n + 1; end;"
    u"create trigger prod_count_drop after delete on prod begin update prod_count set n = n - 1; end;"
    u"release product_counter;";

// In pages of the file (1 KB each): about 64 MB.
constexpr int productCachePages = 65536;

// How often the window is kept alive while a worker makes the indexes.
constexpr double eventInterval = 0.05;

QList<const ProductIndex*> missingIndexes(Database& db) {
    QSet<QString> present;
    const RecordSet existing = db.query(QStringLiteral("select name from sqlite_master where type = 'index'"));
    for (const QString& name : existing.columnTexts(QStringLiteral("name")))
        present.insert(name);
    QList<const ProductIndex*> missing;
    for (const ProductIndex& index : productIndexes) {
        if (!present.contains(QString::fromUtf16(index.name))) missing.append(&index);
    }
    return missing;
}

bool needsCounter(Database& db) {
    const RecordSet found = db.query(QStringLiteral(
        "select count(*) as n from sqlite_master where (type = 'table' and name = 'prod_count') or "
        "(type = 'trigger' and name in ('prod_count_add', 'prod_count_drop'))"));
    return found.isValid() && found.number(QStringLiteral("n")) != 3;
}

bool makeCounter(Database& db) {
    if (db.execScript(QString::fromUtf16(productCounterSql))) return true;
    db.exec(QStringLiteral("rollback to product_counter"));
    db.exec(QStringLiteral("release product_counter"));
    return false;
}

bool makeIndexes(Database& db, const QList<const ProductIndex*>& indexes, std::atomic<int>* made = nullptr) {
    bool ok = true;
    for (const ProductIndex* index : indexes) {
        ok = db.exec(QString::fromUtf16(index->sql)) && ok;
        if (made) ++*made;
    }
    return ok;
}

} // namespace

bool prepareProductFile(Database& db) {
    db.exec(QStringLiteral("pragma cache_size = ") + QString::number(productCachePages));
    const bool counted = !needsCounter(db) || makeCounter(db);
    return makeIndexes(db, missingIndexes(db)) && counted;
}

bool prepareProductFile(Database& db, const QString& password, Progress& progress) {
    db.exec(QStringLiteral("pragma cache_size = ") + QString::number(productCachePages));
    const QList<const ProductIndex*> missing = missingIndexes(db);
    const bool counter = needsCounter(db);
    if (missing.isEmpty() && !counter) return true;

    // Made once for a file from before them, which takes long for a large
    // file: shown, and made on a connection of its own in a worker, so that
    // the window stays alive and can be closed without the engine in the
    // middle of a statement on the program's connection.
    progress.showProgress(QStringLiteral("正在建立产品索引，请稍候…"), int(missing.size()) + (counter ? 1 : 0), 0);
    std::atomic<int> made{0};
    std::future<bool> done = std::async(std::launch::async, [path = db.path(), password, &missing, counter, &made] {
        Database worker;
        if (!worker.open(path, password)) return false;
        bool ok = true;
        if (counter) {
            ok = makeCounter(worker);
            ++made;
        }
        return makeIndexes(worker, missing, &made) && ok;
    });
    int shown = 0;
    const auto showMade = [&] {
        for (; shown < made; ++shown)
            progress.stepProgress(keepAlivePause);
    };
    while (done.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        waitSeconds(eventInterval);
        showMade();
    }
    const bool ok = done.get();
    showMade();
    progress.hideProgress();
    return ok && missingIndexes(db).isEmpty() && !needsCounter(db);
}

} // namespace velmora
