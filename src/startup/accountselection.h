#pragma once

#include <QString>

namespace velmora {

class Database;

struct AccountChoice {
    QString account;       // "test" when no account is found
    QString password;      // the account's back-office password
    bool firstRun = false; // the account settings should be shown once the main window is up
    // Why the accounts table could not be read (a damaged file); empty when
    // it was. No account is chosen then: "test" would hide the damage.
    QString failure;
};

// Chooses the account to work with from the accounts table: the first
// default account; else the first account not deleted; else "test". The
// first-run flag is set when there is no account, or only "test". A failed
// read leaves the account empty and says why in failure.
AccountChoice selectAccount(Database& sysConn);

} // namespace velmora
