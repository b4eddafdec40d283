#pragma once

#include "storage/database.h"

#include <QString>

namespace velmora {

// Opens one of the program's database files with the database password.
bool openDatabase(Database& db, const QString& path, const QString& password);

// What the seller is told when a read of an open database failed, naming
// the file: "数据文件已损坏：<file>（<why>）" for a damaged file or one that
// lacks the program's tables (another file copied over it), otherwise
// "无法读取数据文件：<file>（<why>）".
QString databaseReadFailure(const Database& db);
// The same for a failed write: "无法保存到数据文件：<file>（<why>）" when the
// file is not damaged (read-only, disk full).
QString databaseWriteFailure(const Database& db);

// A whole text file in the system code page (GBK); empty text when the file
// is missing or unreadable.
QString readTextFile(const QString& path);
// Creates or replaces the file with the text in the system code page. Errors
// are ignored; false tells the caller anyway.
bool writeTextFile(const QString& text, const QString& path);

// Reclaims the free space of a database file in place. A leftover file at
// tempPath (from an earlier, interrupted compaction) is removed first and is
// never taken for the database. The file's integrity is checked first: a
// damaged file is never rewritten (a rebuild would keep only what can still
// be read) and *damage, when given, says why. When compaction fails the file
// stays exactly as it was.
bool compactDatabase(const QString& path, const QString& tempPath, const QString& password,
                     QString* damage = nullptr);

enum class CompactionNeed {
    Worthwhile,    // enough of the file is free space to pay for a rebuild
    NotWorthwhile, // the file is close to its smallest size already
    Unknown,       // the file could not be read (busy, damaged, another password)
};
// Whether compacting the file would gain enough to be worth the time it takes
// (only the file's header is read).
CompactionNeed compactionNeed(const QString& path, const QString& password);
// The same on an open connection to the file.
CompactionNeed compactionNeed(Database& db);

// An account name may become a folder name under data/ and image/: it must
// name a folder of its own there (not empty, not only dots, no separators).
bool isUsableAccountName(const QString& account);

} // namespace velmora
