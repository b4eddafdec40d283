/*
 * Picks the working account in two passes: the default accounts first, then the active ones, but
 * only when the first pass yields no name after trimming. A failed read of either query returns at
 * once with only the failure text set.
 */
#include "startup/accountselection.h"

#include "common/text.h"
#include "storage/files.h"
#include "storage/queries.h"

namespace velmora {

AccountChoice selectAccount(Database& sysConn) {
    AccountChoice choice;
    RecordSet rs = defaultAccounts(sysConn);
    if (!rs.isValid()) {
        choice.failure = databaseReadFailure(sysConn);
        return choice;
    }
    if (rs.count() > 0) {
        choice.account = trimBlanks(rs.text(QStringLiteral("acc")));
        choice.password = trimBlanks(rs.text(QStringLiteral("pwd")));
    }
    if (choice.account.isEmpty()) {
        rs = activeAccounts(sysConn);
        if (!rs.isValid()) {
            choice.failure = databaseReadFailure(sysConn);
            return choice;
        }
        if (rs.count() == 0) {
            choice.firstRun = true;
        } else {
            choice.account = trimBlanks(rs.text(QStringLiteral("acc")));
            choice.password = trimBlanks(rs.text(QStringLiteral("pwd")));
            // A lone account named "test" counts as no real account, so the settings still show
            // once, as on a first run.
            if (rs.count() == 1 && choice.account == QLatin1StringView("test")) choice.firstRun = true;
        }
    }
    // Reached only after both reads succeeded, so the "test" fallback never masks a damaged table.
    if (choice.account.isEmpty()) choice.account = QStringLiteral("test");
    return choice;
}

} // namespace velmora
