#pragma once

#include "common/json.h"
#include "storage/records.h"

#include <QString>

namespace velmora {

// The program's settings: the support address and telephone of data/c.txt and
// every value the program leaves to its installation (service addresses,
// hosts, the database password, the scrambler's keys). Each key has a
// built-in default; data/c.txt may override any of them.
class Settings {
public:
    // Keys of data/c.txt.
    static constexpr auto supportAddress = QLatin1StringView("burl");
    static constexpr auto supportTelephone = QLatin1StringView("tel");
    static constexpr auto configurationAddress = QLatin1StringView("confurl"); // empty: config/ folder
    static constexpr auto updateCheckAddress = QLatin1StringView("updateurl"); // empty: no check
    static constexpr auto downloadAddress = QLatin1StringView("downurl");
    static constexpr auto backOfficeHost = QLatin1StringView("bohost");
    static constexpr auto loginHost = QLatin1StringView("loginhost");
    static constexpr auto fileUploadHost = QLatin1StringView("uploadhost");
    static constexpr auto pictureHost = QLatin1StringView("pichost");
    static constexpr auto translationHost = QLatin1StringView("translatehost");
    static constexpr auto marketHomeHost = QLatin1StringView("homehost"); // AliExpress marketplace home
    // The collected marketplaces.
    static constexpr auto taobaoHost = QLatin1StringView("taobaohost");
    static constexpr auto tmallHost = QLatin1StringView("tmallhost");
    static constexpr auto alibabaHost = QLatin1StringView("alibabahost");
    static constexpr auto aliexpressHost = QLatin1StringView("aliexpresshost");
    static constexpr auto ebayHost = QLatin1StringView("ebayhost");
    static constexpr auto ebayStoresHost = QLatin1StringView("ebaystorehost");
    static constexpr auto dhgateHost = QLatin1StringView("dhgatehost");
    static constexpr auto tradetangHost = QLatin1StringView("tradetanghost");
    static constexpr auto databasePassword = QLatin1StringView("dbpassword");
    static constexpr auto scramblerSuffix = QLatin1StringView("suffix");
    static constexpr auto exportKey1 = QLatin1StringView("exportkey1");
    static constexpr auto exportKey2 = QLatin1StringView("exportkey2");

    // The one-character key data/c.txt is scrambled with; it cannot live in
    // the file it unlocks.
    static constexpr auto supportFileKey = QLatin1StringView("v");

    Settings(); // built-in defaults only

    // The stored value, or the built-in default; empty for an unknown key.
    QString value(QLatin1StringView key) const;
    QString value(const QString& key) const;
    void setValue(const QString& key, const QString& value);
    // Takes over every text member of a parsed data/c.txt.
    void merge(const Dict& values);
    // Reads the scrambled text of data/c.txt (descrambled twice with
    // supportFileKey). Empty text keeps the defaults; a text that is no JSON
    // object leaves the support address and telephone empty; an object sets
    // them from its "burl" and "tel" and overrides every other key it has.
    void loadSupportText(const QString& scrambledText);

    static Dict defaults();
    // The keys naming a host of an outside service (each ends in "host"); the
    // configuration documents name them as "{key}".
    static QStringList hostKeys();

    // The keys exported product fields are scrambled with.
    ExportKeys exportKeys() const;

private:
    Dict values_;
};

} // namespace velmora
