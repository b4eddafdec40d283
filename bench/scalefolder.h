/*
 * Builds a temporary copy of the staged program folder whose sample account holds n generated
 * products, written straight through SQLCipher, and supplies the raw calls and process probes the
 * scale benchmarks measure against. ScaleFolder::fill reads up to 40 leaf categories from
 * data.jpg, then empties the product file and inserts n rows inside one transaction through one
 * reused prepared statement, and finally checks the row count. The raw helpers share one pattern:
 * rawPrepare binds the parameters, the caller steps the statement and then finalizes it. The
 * memory and cache helpers read or write Linux /proc files and report -1 or false where those are
 * unavailable.
 */
#pragma once

// A copy of the staged program folder whose sample account holds a large
// number of products, written in one transaction with plain SQLCipher calls,
// and the plain calls the scale benchmarks compare the program with.

#include "startup/settings.h"
#include "support/stagecopy.h"

// The define has to come before the include so that the header declares sqlite3_key.
#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include <QFile>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <vector>

namespace velmora::bench {

// ---- plain SQLCipher ----

inline sqlite3* rawOpen(const QString& path) {
    sqlite3* db = nullptr;
    // The file is opened without SQLITE_OPEN_CREATE, so it must already exist. No return code is
    // checked here, so a bad open or key only shows up when a later statement fails.
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const QByteArray key = Settings().value(Settings::databasePassword).toUtf8();
    sqlite3_key(db, key.constData(), int(key.size()));
    sqlite3_exec(db, "PRAGMA cipher_page_size = 1024; PRAGMA kdf_iter = 64000;", nullptr, nullptr, nullptr);
    return db;
}

inline sqlite3_stmt* rawPrepare(sqlite3* db, const QString& sql, const QVariantList& params) {
    sqlite3_stmt* stmt = nullptr;
    // A length of -1 reads the SQL up to its terminating null.
    sqlite3_prepare16_v2(db, sql.utf16(), -1, &stmt, nullptr);
    for (int i = 0; stmt && i < params.size(); ++i) {
        const QVariant& v = params.at(i);
        if (v.typeId() == QMetaType::QString) {
            const QString s = v.toString();
            // SQLite parameters count from 1, hence i + 1. The length is given in bytes, two per
            // UTF-16 unit. SQLITE_TRANSIENT makes SQLite copy the text, because s is destroyed at
            // the end of each turn.
            sqlite3_bind_text16(stmt, i + 1, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
        } else {
            // Any parameter that is not a QString is bound as a 64-bit integer through toLongLong.
            sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
        }
    }
    return stmt;
}

inline bool rawExec(sqlite3* db, const QString& sql, const QVariantList& params = {}) {
    sqlite3_stmt* stmt = rawPrepare(db, sql, params);
    // True only when the statement finishes in its first step, so a select that returns a row
    // counts as a failure.
    const bool ok = stmt && sqlite3_step(stmt) == SQLITE_DONE;
    sqlite3_finalize(stmt);
    return ok;
}

// The first column of every row as numbers.
inline QList<qint64> rawNumbers(sqlite3* db, const QString& sql, const QVariantList& params = {}) {
    QList<qint64> out;
    sqlite3_stmt* stmt = rawPrepare(db, sql, params);
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW)
        out.append(sqlite3_column_int64(stmt, 0));
    sqlite3_finalize(stmt);
    return out;
}

inline qint64 rawCount(sqlite3* db, const QString& where, const QVariantList& params = {}) {
    // The where text is appended directly after "prod", so it must start with a space, as in "
    // where cate=?". The result is -1 when the query fails or yields no row.
    return rawNumbers(db, QStringLiteral("select count(*) from prod") + where, params).value(0, -1);
}

// Every row of the statement read as text, as the grid reads a page; the
// ids (first column) are returned.
inline QList<qint64> rawRows(sqlite3* db, const QString& sql, const QVariantList& params = {}) {
    QList<qint64> ids;
    sqlite3_stmt* stmt = rawPrepare(db, sql, params);
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
        ids.append(sqlite3_column_int64(stmt, 0));
        // Each column is fetched as text so that SQLite's conversion is paid as the grid pays it.
        // The text itself is discarded, and bytes / 2 gives the UTF-16 length.
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            const QString text =
                QString::fromUtf16(static_cast<const char16_t*>(sqlite3_column_text16(stmt, c)),
                                   sqlite3_column_bytes16(stmt, c) / 2);
            (void)text;
        }
    }
    sqlite3_finalize(stmt);
    return ids;
}

// ---- memory ----

// A number from /proc/self/status ("VmHWM", "VmRSS") in megabytes.
inline double procStatusMB(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// Starts a new peak-memory measurement from the current resident size.
inline bool resetPeakMemory() {
    // Free heap goes back to the system first, and writing "5" to clear_refs then resets VmHWM to
    // the current resident size. The function is true only when that one byte was written.
    malloc_trim(0);
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

// ---- the page cache ----

// Drops a file from the system's page cache, so that the next read comes
// from the disk as after a restart of the machine.
inline void dropFromPageCache(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

// Drops the system's whole page cache, as after a restart of the machine:
// writes the dirty pages out, then 3 into /proc/sys/vm/drop_caches. Only
// root may; false where the system does not allow it (a container, a user).
inline bool dropSystemCache() {
    ::sync();
    const int fd = ::open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // Writing "3" frees the page cache together with dentries and inodes. The earlier sync lets
    // dirty pages be freed too.
    const bool dropped = ::write(fd, "3", 1) == 1;
    ::close(fd);
    return dropped;
}

// ---- the filled folder ----

// What the drop-downs filter on, spread over the products.
inline const QStringList& groupNames() {
    static const QStringList names = {
        QStringLiteral("Dresses"),  QStringLiteral("Tops"),     QStringLiteral("Shoes"),
        QStringLiteral("Bags"),     QStringLiteral("Jewelry"),  QStringLiteral("Watches"),
        QStringLiteral("Kids"),     QStringLiteral("Home"),     QStringLiteral("Phone Cases"),
        QStringLiteral("Outdoor"),  QStringLiteral("Beauty"),   QStringLiteral("Clearance")};
    return names;
}

inline QString checkStatusOf(int i) {
    // Eight values repeat in a cycle: i=3 gives "1", i=4 gives "2", i=5 gives "3", i=7 gives "4",
    // and the other five slots give "0".
    static const char* const values[] = {"0", "0", "0", "1", "2", "3", "0", "4"};
    return QString::fromLatin1(values[i % 8]);
}

inline QString uploadStatusOf(int i) {
    // Runs of three: i=0..2 give "1", 3..5 give "2", 6..8 give "3", and i=9 starts again at "1".
    return QString::number(1 + (i / 3) % 3);
}

struct ScaleFolder {
    QTemporaryDir dir;
    int products = 0;
    QStringList categories; // the category ids used, in use order
    double fillSeconds = 0;

    // The product database of the sample account "test" inside the copied folder.
    QString productFile() const { return dir.filePath(QStringLiteral("data/test/product.jpg")); }

    // The folder with exactly n products in the sample account. False (with
    // a reason) when the staged folder is missing or a write fails.
    bool fill(int n, QString* why) {
        if (!dir.isValid() || !test::copyProgramFolder(dir.path())) {
            *why = QStringLiteral("set VELMORA_STAGE to the staged program folder");
            return false;
        }
        sqlite3* data = rawOpen(dir.filePath(QStringLiteral("data/data.jpg")));
        // Leaves are categories that are no row's fatherval. The first 40 by val are kept, and the
        // products cycle through them.
        sqlite3_stmt* leaves = rawPrepare(
            data,
            QStringLiteral("select val from cate where val not in "
                           "(select fatherval from cate where fatherval is not null) order by val limit 40"),
            {});
        while (leaves && sqlite3_step(leaves) == SQLITE_ROW)
            categories.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(leaves, 0))));
        sqlite3_finalize(leaves);
        sqlite3_close(data);
        if (categories.isEmpty()) {
            *why = QStringLiteral("no categories in data.jpg");
            return false;
        }

        sqlite3* db = rawOpen(productFile());
        // The whole fill is one transaction. Once ok turns false the loop stops and commit is
        // skipped, and closing the connection then rolls the open transaction back.
        bool ok = rawExec(db, QStringLiteral("begin")) && rawExec(db, QStringLiteral("delete from prod"));
        sqlite3_stmt* insert = rawPrepare(
            db,
            QStringLiteral("insert into prod (name1,pic,k1,k2,k3,cate,attr,custom,group1,summary,des,unit,"
                           "salemethod,lotnum,weight,customweight,length,width,height,price,ship,avail,"
                           "uploadstatus,checkstatus,pid,url) values "
                           "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
            {});
        static const char* const adjectives[] = {"Women", "Men", "Kids", "Vintage", "Elegant", "Casual",
                                                 "Luxury", "Summer", "Winter", "Sport", "Boho"};
        static const char* const materials[] = {"Cotton", "Silk", "Leather", "Chiffon", "Linen", "Denim", "Wool",
                                                "Lace", "Velvet", "Satin", "Knit", "Mesh", "Canvas"};
        static const char* const items[] = {"Dress", "Blouse", "Scarf", "Sneakers", "Handbag", "Necklace",
                                            "Watch", "Jacket", "Skirt", "Sandals", "Backpack", "Ring",
                                            "Hat", "Coat", "Pants", "Belt", "Wallet"};
        for (int i = 0; ok && i < n; ++i) {
            // The first arg call fills %1 to %3 and the next two fill %4 and %5. For i=23:
            // adjectives[1] "Men", materials[2] "Leather", items[3] "Sneakers", 4 Pcs, Item 23.
            const QString name = QStringLiteral("%1 %2 %3 New Fashion Style High Quality %4 Pcs Item %5")
                                     .arg(QLatin1StringView(adjectives[i % 11]),
                                          QLatin1StringView(materials[(i / 11) % 13]),
                                          QLatin1StringView(items[(i / 7) % 17]))
                                     .arg(1 + i % 5)
                                     .arg(i);
            QString des = QStringLiteral("<p>%1, fully lined, easy care.</p>").arg(name);
            // Six pictures per description, named by hex from 0xA98E0000 + i*8 + p. For i=1, p=2
            // that is A98E000A.jpg. With p below 8, no two products share a name.
            for (int p = 0; p < 6; ++p)
                des += QStringLiteral("<p><img src=\"%1.jpg\" /> Detail picture %2 of the product.</p>")
                           .arg(QString::number(0xA98E0000u + unsigned(i * 8 + p), 16).toUpper())
                           .arg(p);
            // The 26 values follow the insert's column order. The group changes every five
            // products, and only rows with i % 3 == 1 get a pid, e.g. i=1 gives 1005001000001.
            const QStringList values = {
                name,
                QStringLiteral("[\"A98EE9A9.jpg\",\"A12454FA.jpg\",\"C2001F4D.jpg\"]"),
                QStringLiteral("floral dress"),
                QStringLiteral("summer dress"),
                QStringLiteral("beach sundress"),
                categories.at(i % categories.size()),
                QStringLiteral("{\"s2\":\"Velmora Lady\",\"s284\":\"611\",\"s14\":\"10|||1052\"}"),
                QStringLiteral("{\"Dresses Length\":\"Knee-Length\",\"Neckline\":\"V-Neck\"}"),
                groupNames().at((i / 5) % groupNames().size()),
                QStringLiteral("Light summer item with print, %1").arg(i),
                des,
                QStringLiteral("100000015"),
                QStringLiteral("sell_by_piece"),
                QStringLiteral("1"),
                QStringLiteral("0.25"),
                QStringLiteral("N"),
                QStringLiteral("30"),
                QStringLiteral("25"),
                QStringLiteral("3"),
                QStringLiteral("{\"\":[{\"min\":1,\"max\":5,\"pri\":168.16,\"days\":14}]}"),
                QStringLiteral("{\"ems\":{\"type\":\"all_standard\",\"discount\":45}}"),
                QStringLiteral("30"),
                uploadStatusOf(i),
                checkStatusOf(i),
                i % 3 == 1 ? QString::number(1005001000000LL + i) : QString(),
                QStringLiteral("https://item.taobao.com/item.htm?id=%1").arg(520013358842LL + i),
            };
            // Every value is bound as text. Binding again on each turn replaces the previous row's
            // values, and the reset after the step lets the same statement run once more.
            for (int c = 0; c < values.size(); ++c)
                sqlite3_bind_text16(insert, c + 1, values.at(c).utf16(), int(values.at(c).size() * 2),
                                    SQLITE_TRANSIENT);
            ok = sqlite3_step(insert) == SQLITE_DONE;
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        ok = ok && rawExec(db, QStringLiteral("commit"));
        // The count confirms that the delete and the inserts left exactly n rows.
        ok = ok && rawCount(db, QString()) == n;
        sqlite3_close(db);
        products = n;
        if (!ok) *why = QStringLiteral("filling the products failed");
        return ok;
    }
};

} // namespace velmora::bench
