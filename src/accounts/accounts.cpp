#include "accounts/accounts.h"

#include "common/regex.h"
#include "common/text.h"
#include "startup/session.h"
#include "startup/connections.h"
#include "storage/database.h"
#include "storage/files.h"
#include "storage/queries.h"

namespace velmora {

QList<AccountRow> loadAccounts(Database& sysConn, QString* failure) {
    QList<AccountRow> rows;
    RecordSet rs = activeAccounts(sysConn);
    if (failure) *failure = rs.isValid() ? QString() : databaseReadFailure(sysConn);
    for (; !rs.atEnd(); rs.next()) {
        AccountRow row;
        row.name = trimBlanks(rs.text(QStringLiteral("acc")));
        row.password = trimBlanks(rs.text(QStringLiteral("pwd")));
        row.isDefault = rs.number(QStringLiteral("isdefault")) != 0;
        rows.append(row);
    }
    return rows;
}

QString cleanAccountName(const QString& name) {
    return regexReplace(name, QStringLiteral("[ \\t\\n\\r\\f\\x0b]"), QString());
}

QString cleanAccountPassword(const QString& password) {
    return trimBlanks(regexReplace(password, QStringLiteral("[\\t\\n\\r\\f\\x0b]"), QString()));
}

bool isAccountName(const QString& name) {
    return regexTest(name, QStringLiteral("^[a-z0-9@._-]+$"));
}

namespace {

// Writes the account and returns the name it is stored under; empty on
// failure. An account already in the table keeps its stored spelling: its
// folders and databases carry that name, and on a case-sensitive file system
// another spelling would open a new, empty folder.
QString writeAccount(Database& sysConn, const QString& name, const QString& password, bool isDefault,
                     bool isDelete) {
    const RecordSet existing = sysConn.query(
        QStringLiteral("select id, acc from acc where acc = ? collate nocase order by id"), {name});
    if (!existing.isValid()) return QString();
    if (existing.count() == 0) {
        const bool added = sysConn.exec(
            QStringLiteral("insert into acc (acc, pwd, isdefault, isdelete) values (?, ?, ?, ?)"),
            {name, password, int(isDefault), int(isDelete)});
        return added ? name : QString();
    }
    const QString stored = trimBlanks(existing.text(QStringLiteral("acc")));
    const bool updated =
        sysConn.exec(QStringLiteral("update acc set pwd = ?, isdefault = ?, isdelete = ? where id = ?"),
                     {password, int(isDefault), int(isDelete), existing.number(QStringLiteral("id"))});
    return updated ? stored : QString();
}

} // namespace

QStringList saveAccounts(Session& session, const QList<AccountRow>& rows) {
    QStringList saved;
    for (const AccountRow& row : rows) {
        const QString name = cleanAccountName(row.name);
        if (!isAccountName(name)) continue;
        const QString stored = writeAccount(session.sysConn, name, cleanAccountPassword(row.password),
                                            row.isDefault, row.isDelete);
        if (stored.isEmpty()) continue;
        createAccountFiles(session, stored);
        saved.append(stored);
    }
    return saved;
}

bool changeA(Session& session) {
    // The back office answers for the account of its session cookie: the old
    // account's sign-in must not serve the new one.
    session.network.cookieJar().clearCookies();
    const bool opened = switchAccount(session, session.curAccount);
    session.whereSql = ProductFilter();
    session.selIdDic.clear();
    return opened;
}

} // namespace velmora
