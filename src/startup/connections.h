#pragma once

#include <QString>
#include <QStringList>

namespace velmora {

class Session;

// Opens the four connections at start-up: the accounts file, then (after
// choosing the current account from it) the account's products and pictures,
// then the shared data. False when any of them failed; those stay closed.
// An accounts table that cannot be read opens no account's files, and
// *failure, when given, names the damaged file.
bool openConnections(Session& session, QString* failure = nullptr);

// Makes another account current: only the two per-account connections are
// closed and opened again; the accounts and shared data files stay open.
bool switchAccount(Session& session, const QString& account);

// Closes the four connections (shared data, pictures, products, accounts).
void closeConnections(Session& session);

// The current account's products and pictures, the accounts file and the
// shared data, each compacted on its own when enough of it is free space; one
// failure does not stop the rest. The connections still open are closed
// (after telling how much of their file is free). Returns the number of files left compact
// (compacted, or too little to gain). Damaged files are left untouched and
// listed in *damaged, when given, as "data/<file>: <why>".
int compactDatabases(Session& session, QStringList* damaged = nullptr);

// Makes the account's picture and data folders and copies the two template
// databases into the data folder, never overwriting files that exist.
bool createAccountFiles(const Session& session, const QString& account);

} // namespace velmora
