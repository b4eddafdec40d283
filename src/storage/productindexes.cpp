#include "storage/productindexes.h"

#include "common/progress.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>

#include <sqlcipher/sqlite3.h>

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

// Engine steps between looks at the clock while an index is made.
constexpr int stepsBetweenLooks = 20000;
constexpr qint64 eventIntervalMs = 50;

// Keeps the windows alive while a large file's index is made.
int handleEvents(void* clock) {
    auto* sinceEvents = static_cast<QElapsedTimer*>(clock);
    if (sinceEvents->elapsed() >= eventIntervalMs && QCoreApplication::instance()) {
        QCoreApplication::processEvents();
        sinceEvents->start();
    }
    return 0;
}

} // namespace

bool prepareProductFile(Database& db, Progress* progress) {
    db.exec(QStringLiteral("pragma cache_size = ") + QString::number(productCachePages));
    QSet<QString> present;
    const RecordSet existing = db.query(QStringLiteral("select name from sqlite_master where type = 'index'"));
    for (const QString& name : existing.columnTexts(QStringLiteral("name")))
        present.insert(name);
    QList<const ProductIndex*> missing;
    for (const ProductIndex& index : productIndexes) {
        if (!present.contains(QString::fromUtf16(index.name))) missing.append(&index);
    }
    if (missing.isEmpty()) return true;

    // Made once for a file from before them: long for a large file, so it is shown.
    if (progress) progress->showProgress(QStringLiteral("正在建立产品索引，请稍候…"), int(missing.size()), 0);
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    if (progress) sqlite3_progress_handler(db.handle(), stepsBetweenLooks, handleEvents, &sinceEvents);
    bool ok = true;
    for (const ProductIndex* index : std::as_const(missing)) {
        ok = db.exec(QString::fromUtf16(index->sql)) && ok;
        if (progress) progress->stepProgress(keepAlivePause);
    }
    if (progress) {
        sqlite3_progress_handler(db.handle(), 0, nullptr, nullptr);
        progress->hideProgress();
    }
    return ok;
}

} // namespace velmora
