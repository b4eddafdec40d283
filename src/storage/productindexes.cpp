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
    return makeIndexes(db, missingIndexes(db));
}

bool prepareProductFile(Database& db, const QString& password, Progress& progress) {
    db.exec(QStringLiteral("pragma cache_size = ") + QString::number(productCachePages));
    const QList<const ProductIndex*> missing = missingIndexes(db);
    if (missing.isEmpty()) return true;

    // Made once for a file from before them, which takes long for a large
    // file: shown, and made on a connection of its own in a worker, so that
    // the window stays alive and can be closed without the engine in the
    // middle of a statement on the program's connection.
    progress.showProgress(QStringLiteral("正在建立产品索引，请稍候…"), int(missing.size()), 0);
    std::atomic<int> made{0};
    std::future<bool> done = std::async(std::launch::async, [path = db.path(), password, &missing, &made] {
        Database worker;
        return worker.open(path, password) && makeIndexes(worker, missing, &made);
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
    return ok && missingIndexes(db).isEmpty();
}

} // namespace velmora
