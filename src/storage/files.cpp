#include "storage/files.h"

#include "common/charset.h"
#include "common/filewrite.h"

#include <QFile>

#include <cerrno>

namespace velmora {

bool openDatabase(Database& db, const QString& path, const QString& password) {
    return db.open(path, password, Database::OpenMode::Existing);
}

namespace {

QString databaseFailure(const Database& db, const QString& otherwise) {
    const bool damaged = db.lastErrorIsDamage() || db.lastError().startsWith(QLatin1StringView("no such table"));
    return (damaged ? QStringLiteral("数据文件已损坏：") : otherwise) + db.path() + QStringLiteral("（") +
           db.lastError() + QStringLiteral("）");
}

} // namespace

QString databaseReadFailure(const Database& db) {
    return databaseFailure(db, QStringLiteral("无法读取数据文件："));
}

QString databaseWriteFailure(const Database& db) {
    return databaseFailure(db, QStringLiteral("无法保存到数据文件："));
}

QString readTextFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QString();
    return bytesToText(file.readAll(), QStringLiteral("GBK"));
}

bool writeTextFile(const QString& text, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) return false;
    const QByteArray bytes = textToBytes(text, QStringLiteral("GBK"));
    return writeAllBytes(file, bytes);
}

namespace {

// Compaction rewrites the whole file, which takes long for a large file:
// it pays only once this share of the file's pages is free.
constexpr double worthwhileFreeShare = 0.25;

} // namespace

bool compactDatabase(const QString& path, const QString& tempPath, const QString& password, QString* damage) {
    if (QFile::exists(tempPath) && !QFile::remove(tempPath)) return false;
    Database db;
    if (!db.open(path, password)) {
        if (damage && db.lastErrorIsDamage()) *damage = db.lastError();
        return false;
    }
    switch (db.checkIntegrity()) {
    case Database::Integrity::Sound:
        break;
    case Database::Integrity::Damaged:
        if (damage) *damage = db.lastError();
        return false;
    case Database::Integrity::Unchecked:
        return false;
    }
    // VACUUM rebuilds the file under the engine's journal: it either
    // completes or leaves the file as it was, and the file is never absent.
    // Its temporary copy goes to a temporary file, not to memory: a large
    // file would otherwise be held whole in memory while it is rebuilt.
    return db.exec(QStringLiteral("pragma temp_store = file")) && db.exec(QStringLiteral("vacuum"));
}

CompactionNeed compactionNeed(const QString& path, const QString& password) {
    Database db;
    if (!db.open(path, password)) return CompactionNeed::Unknown;
    return compactionNeed(db);
}

CompactionNeed compactionNeed(Database& db) {
    const RecordSet pages = db.query(QStringLiteral("pragma page_count"));
    const RecordSet free = db.query(QStringLiteral("pragma freelist_count"));
    if (!pages.isValid() || !free.isValid() || pages.atEnd() || free.atEnd()) return CompactionNeed::Unknown;
    const qint64 pageCount = pages.value(0).toLongLong();
    const qint64 freeCount = free.value(0).toLongLong();
    return pageCount > 0 && double(freeCount) >= worthwhileFreeShare * double(pageCount) ? CompactionNeed::Worthwhile
                                                                                        : CompactionNeed::NotWorthwhile;
}

bool isUsableAccountName(const QString& account) {
    if (account.isEmpty() || account.contains(u'/') || account.contains(u'\\')) return false;
    for (QChar c : account) {
        if (c != u'.') return true;
    }
    return false;
}

} // namespace velmora
