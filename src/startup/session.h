#pragma once

#include "common/json.h"
#include "common/network.h"
#include "startup/command.h"
#include "startup/configuration.h"
#include "startup/settings.h"
#include "startup/tickedproducts.h"
#include "storage/database.h"
#include "storage/productfilter.h"

#include <QString>

namespace velmora {

class Browser;
class Interaction;
class Progress;

// The run-time state of one run of the program: what the main window and
// the start-up share with every command. Owned by the program and passed to
// every command; there is no other global state.
class Session {
public:
    // The program folder: VELMORA_HOME when set, else the folder of the
    // running executable, or for an installed program the user's own folder
    // (laid out from the installed template on first start).
    static QString defaultProgramFolder();

    explicit Session(const QString& programFolder = defaultProgramFolder());

    // Full path of a path relative to the program folder ("data/sys.jpg").
    QString path(const QString& relative) const;
    // Takes the five configuration documents of a loaded configuration.
    void setDocuments(ConfigurationDocuments documents);

    // The one password of every database file (a setting, never logged).
    QString dbPassword() const { return settings.value(Settings::databasePassword); }

    QString programFolder;
    Settings settings;

    QString curAccount;
    QString curPassword;
    bool firstRun = false;
    bool keepRemotePictures = false;
    int uploadInterval = 0;

    // Every HTTP request of the run, with the one cookie jar.
    Network network;

    // The four connections; prodConn and picConn follow the current account.
    Database sysConn;
    Database dataConn;
    Database prodConn;
    Database picConn;

    // The five configuration documents.
    Dict fieldDefs;
    Dict settingsDoc;
    Dict carrierDefs;
    Dict backofficeDefs;
    Dict siteDefs;

    // Reference caches, rebuilt after every change of lists or products.
    Dict basecache;
    Dict cateCache;
    Dict attrnamecache;
    Dict attrvaluecache;
    Dict newCate;

    // Product grid state.
    ProductFilter whereSql;
    int curPage = 1;
    TickedProducts selIdDic;

    // The one busy guard of every command.
    CommandRunner commands;

    // Not owned; set by the program (dialogs, the grid), the command line
    // (options, a terminal bar, no grid) or by tests (scripts).
    Interaction* interaction = nullptr;
    Progress* progress = nullptr;
    GridHooks* grid = nullptr;
    // The embedded browser of the back-office login; none: no login possible.
    Browser* browser = nullptr;
};

} // namespace velmora
