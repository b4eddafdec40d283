#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace velmora {

class Database;
class Session;

// One row of the account list as the account settings window edits it.
struct AccountRow {
    QString name;
    QString password;
    bool isDefault = false;
    bool isDelete = false;
};

// The accounts not marked deleted, in table order, names and passwords trimmed.
// A failed read gives no rows and, when failure is given, says why there.
QList<AccountRow> loadAccounts(Database& sysConn, QString* failure = nullptr);

// The name without any blank, tab, line feed, carriage return, form feed or vertical tab.
QString cleanAccountName(const QString& name);
// The password without tabs, line breaks, form feeds and vertical tabs, then trimmed.
QString cleanAccountPassword(const QString& password);
// Letters (any case), digits and "@", ".", "_", "-" only.
bool isAccountName(const QString& name);

// Saves the rows in order. A row whose cleaned name is not an account name
// is skipped; a name already in the table (letters compared without regard
// to case) updates that row and keeps its stored spelling, so a later row of
// the same name wins. Each saved account gets its folders and databases when
// missing; existing files are kept. Returns the names saved, as stored.
QStringList saveAccounts(Session& session, const QList<AccountRow>& rows);

// Makes session.curAccount the working account: the per-account connections
// are reopened on its files, the search condition and ticks are cleared and
// the back office is signed out (every cookie of the program is dropped).
// The window's own part (caption, status line, grid) is the main window's.
bool changeA(Session& session);

} // namespace velmora
