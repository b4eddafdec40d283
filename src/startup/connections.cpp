/*
 * Opens, switches, closes and compacts the program's four database connections held by the
 * session: the accounts file (sys), the shared data file, and the current account's products and
 * pictures under data/<account>/. openConnections has to run first, because it reads the current
 * account from the accounts file before the per-account files can be opened. switchAccount reopens
 * only the two per-account connections. compactDatabases reads each file's free space, then closes
 * every connection and leaves them closed, so the session has to open them again before further
 * use.
 */
#include "startup/connections.h"

#include "startup/accountselection.h"
#include "startup/session.h"
#include "storage/files.h"
#include "storage/productindexes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <vector>

namespace velmora {

namespace {

// Builds data/<account>/<name> and passes it to session.path, so "product.jpg" for account "a1"
// becomes session.path("data/a1/product.jpg").
QString accountFile(const Session& session, const QString& account, const QString& name) {
    return session.path(QStringLiteral("data/") + account + u'/' + name);
}

// An unusable current account name opens nothing and returns false. The pictures file is opened
// even when the products file failed, so one damaged file does not keep the other closed.
bool openAccountConnections(Session& session) {
    if (!isUsableAccountName(session.curAccount)) return false;
    const bool prod = openDatabase(session.prodConn,
                                   accountFile(session, session.curAccount, QStringLiteral("product.jpg")),
                                   session.dbPassword());
    // The product file is prepared only when it opened, and with the session's progress window
    // when there is one.
    if (prod && session.progress)
        prepareProductFile(session.prodConn, session.dbPassword(), *session.progress);
    else if (prod)
        prepareProductFile(session.prodConn);
    const bool pic =
        openDatabase(session.picConn, accountFile(session, session.curAccount, QStringLiteral("pic.jpg")),
                     session.dbPassword());
    return prod && pic;
}

} // namespace

// Each later open is written as "open(...) && ok" so that it still runs after an earlier failure.
bool openConnections(Session& session, QString* failure) {
    bool ok =
        openDatabase(session.sysConn, session.path(QStringLiteral("data/sys.jpg")), session.dbPassword());
    const AccountChoice choice = selectAccount(session.sysConn);
    // A failure counts only when the accounts file opened. In that case the function returns
    // before any account's files are opened.
    if (ok && !choice.failure.isEmpty()) {
        if (failure) *failure = choice.failure;
        return false;
    }
    session.curAccount = choice.account;
    session.curPassword = choice.password;
    session.firstRun = choice.firstRun;
    ok = openAccountConnections(session) && ok;
    ok =
        openDatabase(session.dataConn, session.path(QStringLiteral("data/data.jpg")), session.dbPassword()) &&
        ok;
    return ok;
}

bool switchAccount(Session& session, const QString& account) {
    // An unusable name returns before anything is closed, so the previous account's connections
    // stay open and current.
    if (!isUsableAccountName(account)) return false;
    session.picConn.close();
    session.prodConn.close();
    session.curAccount = account;
    return openAccountConnections(session);
}

void closeConnections(Session& session) {
    session.dataConn.close();
    session.picConn.close();
    session.prodConn.close();
    session.sysConn.close();
}

int compactDatabases(Session& session, QStringList* damaged) {
    struct File {
        QString relative;
        QString tempRelative;
        Database* connection;
        CompactionNeed need = CompactionNeed::Unknown;
    };
    std::vector<File> files;
    // The per-account files are listed only for a usable account name. The accounts and shared
    // data files are always listed.
    if (isUsableAccountName(session.curAccount)) {
        const QString folder = QStringLiteral("data/") + session.curAccount + u'/';
        files.push_back({folder + QStringLiteral("product.jpg"), folder + QStringLiteral("product1.jpg"),
                         &session.prodConn});
        files.push_back({folder + QStringLiteral("pic.jpg"), folder + QStringLiteral("pic1.jpg"), &session.picConn});
    }
    files.push_back({QStringLiteral("data/sys.jpg"), QStringLiteral("data/sys1.jpg"), &session.sysConn});
    files.push_back({QStringLiteral("data/data.jpg"), QStringLiteral("data/data1.jpg"), &session.dataConn});
    // Read on the connections still open, which saves opening each file again.
    for (File& file : files)
        file.need = file.connection->isOpen() && file.connection->path() == session.path(file.relative)
                        ? compactionNeed(*file.connection)
                        : compactionNeed(session.path(file.relative), session.dbPassword());
    // The need of every file is read before this point, because closing the connections is what
    // lets each file be compacted in place.
    closeConnections(session);

    int done = 0;
    for (const File& file : files) {
        const QString path = session.path(file.relative);
        const QString tempPath = session.path(file.tempRelative);
        // When compacting would gain too little, the file still counts as compact, provided no
        // stale temporary copy is left beside it or that copy can be removed.
        if (file.need == CompactionNeed::NotWorthwhile) {
            // A leftover of an interrupted compaction is never kept beside the file.
            if (!QFile::exists(tempPath) || QFile::remove(tempPath)) ++done;
            continue;
        }
        QString damage;
        // Only a failure that reports its damage is listed. A failure with an empty reason is
        // neither counted nor listed.
        if (compactDatabase(path, tempPath, session.dbPassword(), &damage))
            ++done;
        else if (damaged && !damage.isEmpty())
            damaged->append(file.relative + QStringLiteral(": ") + damage);
    }
    return done;
}

bool createAccountFiles(const Session& session, const QString& account) {
    if (!isUsableAccountName(account)) return false;
    QDir root(session.programFolder);
    // The folders are made before the copies, because QFile::copy does not create missing folders.
    root.mkpath(QStringLiteral("image/") + account);
    root.mkpath(QStringLiteral("data/") + account);
    bool ok = true;
    for (const QString& name : {QStringLiteral("pic.jpg"), QStringLiteral("product.jpg")}) {
        const QString target = accountFile(session, account, name);
        // An existing file is skipped, which also keeps its permissions as they are.
        if (QFile::exists(target)) continue;
        ok = QFile::copy(session.path(QStringLiteral("data/") + name), target) && ok;
        // The copy must be writable even when the installed template is not.
        QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
    }
    // The account counts as created only when every copy succeeded and the products file exists as
    // a regular file afterwards.
    return ok && QFileInfo(accountFile(session, account, QStringLiteral("product.jpg"))).isFile();
}

} // namespace velmora
