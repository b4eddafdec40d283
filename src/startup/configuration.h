#pragma once

#include "common/json.h"

#include <QString>

namespace velmora {

class Network;
class Settings;

// The five documents every screen, field, post and collector is driven by.
struct ConfigurationDocuments {
    Dict fieldDefs;      // field id -> field definition
    Dict settingsDoc;    // buttons, grid and editor field lists, collect field lists …
    Dict carrierDefs;    // freight carriers in display order
    Dict backofficeDefs; // back-office page addresses and default post fields
    Dict siteDefs;       // collectable sites in collect-menu order
};

struct ConfigurationResult {
    bool ok = false;
    QString error; // the message to show when not ok
    ConfigurationDocuments documents;
};

// Shown when the documents cannot be had; the program then ends.
inline constexpr auto configurationFailureMessage = u"服务器正忙，连接失败，请重新启动软件。";

// Loads the documents from the configuration service of the settings, or,
// when its address is empty, from config/ of the program folder. The
// description field is made as wide as the screen (width in twips) allows;
// host placeholders ("{bohost}" …) are replaced by the settings' hosts.
ConfigurationResult loadConfiguration(Network& network, const Settings& settings, const QString& curAccount,
                                      const QString& programFolder, int screenWidthTwips);

// The documents of the last answer the configuration service gave for the
// account, kept in the program folder by loadConfiguration (for commands that
// need no service while the service cannot be reached); not ok when none was
// kept.
ConfigurationResult loadLastConfiguration(const Settings& settings, const QString& curAccount,
                                          const QString& programFolder, int screenWidthTwips);

// Where that answer is kept, relative to the program folder.
QString lastConfigurationFile(const QString& curAccount);

// The service request of an account: address?a=<account>&c=0&rnd=<random>.
QString configurationRequestAddress(const QString& serviceAddress, const QString& curAccount);

// Reads a descrambled service answer: parts separated by "|$|$|", parts 1 to 5
// the documents.
ConfigurationResult readConfigurationAnswer(const QString& answer, const Settings& settings,
                                            int screenWidthTwips);

// The marker between the parts of a service answer.
inline constexpr auto configurationPartMarker = QLatin1StringView("|$|$|");

// File names of the documents in config/, in answer-part order (1 to 5).
inline constexpr QLatin1StringView configurationFileNames[] = {
    QLatin1StringView("fields.json"),   QLatin1StringView("settings.json"),
    QLatin1StringView("carriers.json"), QLatin1StringView("backoffice.json"),
    QLatin1StringView("sites.json"),
};

} // namespace velmora
