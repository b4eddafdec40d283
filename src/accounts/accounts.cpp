#include "accounts/accounts.h"

#include "common/regex.h"
#include "common/text.h"
#include "startup/session.h"
#include "startup/connections.h"
#include "storage/database.h"
#include "storage/queries.h"

namespace velmora {

QList<AccountRow> loadAccounts(Database& sysConn) {
    QList<AccountRow> rows;
    RecordSet rs = activeAccounts(sysConn);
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

bool writeAccount(Database& sysConn, const QString& name, const QString& password, bool isDefault,
                  bool isDelete) {
    const RecordSet existing =
        sysConn.query(QStringLiteral("select id from acc where acc = ? collate nocase order by id"), {name});
    if (!existing.isValid()) return false;
    if (existing.count() == 0) {
        return sysConn.exec(
            QStringLiteral("insert into acc (acc, pwd, isdefault, isdelete) values (?, ?, ?, ?)"),
            {name, password, int(isDefault), int(isDelete)});
    }
    return sysConn.exec(
        QStringLiteral("update acc set acc = ?, pwd = ?, isdefault = ?, isdelete = ? where id = ?"),
        {name, password, int(isDefault), int(isDelete), existing.number(QStringLiteral("id"))});
}

} // namespace

QStringList saveAccounts(Session& session, const QList<AccountRow>& rows) {
    QStringList saved;
    for (const AccountRow& row : rows) {
        const QString name = cleanAccountName(row.name);
        if (!isAccountName(name)) continue;
        if (!writeAccount(session.sysConn, name, cleanAccountPassword(row.password), row.isDefault,
                          row.isDelete))
            continue;
        createAccountFiles(session, name);
        saved.append(name);
    }
    return saved;
}

bool changeA(Session& session) {
    const bool opened = switchAccount(session, session.curAccount);
    session.whereSql = ProductFilter();
    session.selIdDic.clear();
    return opened;
}

} // namespace velmora
