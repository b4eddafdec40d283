/*
 * Keeps the program settings as a text dictionary seeded from built-in defaults. Any key can be
 * overridden by setValue, by merge or by the descrambled support file. hostKeys and exportKeys
 * read fixed groups of keys from it.
 */
#include "startup/settings.h"

#include "common/scrambler.h"

namespace velmora {

Dict Settings::defaults() {
    using L = QLatin1StringView;
    // Key order here is the order in which hostKeys returns the host keys.
    return Dict{
        {L("burl"), QStringLiteral("https://www.velmora.cn/help")},
        {L("tel"), QStringLiteral("400-820-6618")},
        {L("confurl"), QString()},
        {L("updateurl"), QString()},
        {L("downurl"), QString()},
        {L("bohost"), QStringLiteral("https://posting.aliexpress.com")},
        {L("loginhost"), QStringLiteral("https://login.aliexpress.com")},
        {L("uploadhost"), QStringLiteral("https://upload.aliexpress.com")},
        {L("pichost"), QStringLiteral("https://ae01.alicdn.com")},
        {L("translatehost"), QStringLiteral("https://translate.google.com")},
        {L("homehost"), QStringLiteral("https://www.aliexpress.com")},
        {L("taobaohost"), QStringLiteral("https://item.taobao.com")},
        {L("tmallhost"), QStringLiteral("https://detail.tmall.com")},
        {L("alibabahost"), QStringLiteral("https://www.alibaba.com")},
        {L("aliexpresshost"), QStringLiteral("https://www.aliexpress.com")},
        {L("ebayhost"), QStringLiteral("https://www.ebay.com")},
        {L("ebaystorehost"), QStringLiteral("https://stores.ebay.com")},
        {L("dhgatehost"), QStringLiteral("https://www.dhgate.com")},
        {L("tradetanghost"), QStringLiteral("https://www.tradetang.com")},
        {L("dbpassword"), QStringLiteral("Vm-catalog-2009-key")},
        {L("suffix"), QStringLiteral("k9#")},
        {L("exportkey1"), QStringLiteral("qmzt")},
        {L("exportkey2"), QStringLiteral("hbrx")},
    };
}

Settings::Settings() : values_(defaults()) {}

// Keys are read from the defaults, not the current values, so a host key added only by a file is
// not listed.
QStringList Settings::hostKeys() {
    const Dict all = defaults();
    QStringList keys;
    for (qsizetype i = 0; i < all.count(); ++i) {
        if (all.keyAt(i).endsWith(QLatin1StringView("host"))) keys.append(all.keyAt(i));
    }
    return keys;
}

ExportKeys Settings::exportKeys() const {
    // The order is the first export key, the second, then the scrambler suffix.
    return {value(exportKey1), value(exportKey2), value(scramblerSuffix)};
}

QString Settings::value(QLatin1StringView key) const {
    return values_.text(QString(key));
}

QString Settings::value(const QString& key) const {
    return values_.text(key);
}

void Settings::setValue(const QString& key, const QString& value) {
    values_.set(key, value);
}

void Settings::merge(const Dict& values) {
    for (qsizetype i = 0; i < values.count(); ++i) {
        // Numbers, lists and other non-text values are skipped, so they cannot replace a setting.
        if (values.valueAt(i).isText()) values_.set(values.keyAt(i), values.valueAt(i).toText());
    }
}

void Settings::loadSupportText(const QString& scrambledText) {
    // Empty input returns before the two support keys below are touched, so their defaults stay.
    if (scrambledText.isEmpty()) return;
    const QString key(supportFileKey);
    // The suffix is read before merge, so the file is descrambled with the suffix already in
    // place, which by default is the built-in one.
    const QString suffix = value(scramblerSuffix);
    const Value parsed = json::parse(descramble(descramble(scrambledText, key, suffix), key, suffix));
    const Dict& values = parsed.toDict();
    if (parsed.isDict()) merge(values);
    // These two keys are set from the parsed document even when merge did not run, so they lose
    // their defaults when the document lacks them.
    values_.set(QString(supportAddress), values.text(QString(supportAddress)));
    values_.set(QString(supportTelephone), values.text(QString(supportTelephone)));
}

} // namespace velmora
