/*
 * Loads the five configuration documents either from the program folder's config/ files or from
 * the configuration service. A service answer is descrambled with the account and the scrambler
 * suffix, then split at the part marker. Each part is parsed as JSON, and host placeholders such
 * as {key} are replaced by the settings' values. A well-read service answer is kept, still
 * scrambled, under data/<account>/lastconfig.txt, which loadLastConfiguration reads back through
 * the same path. Every failure returns the shared failure message.
 */
#include "startup/configuration.h"

#include "common/http.h"
#include "common/network.h"
#include "common/scrambler.h"
#include "common/text.h"
#include "startup/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QRandomGenerator>
#include <QStringList>

namespace velmora {

namespace {

// This is the one result every failure path returns: no documents, only the failure message in
// error.
ConfigurationResult failure() {
    ConfigurationResult result;
    result.error = QString::fromUtf16(configurationFailureMessage);
    return result;
}

// Documents name the hosts of the settings by placeholders, so one document
// serves the real back office and the sandbox alike.
struct HostPlaceholder {
    QString placeholder;
    QString host;
};

// There is one pair per host key of the settings. A key k gives the placeholder "{k}", paired with
// the setting's current value, which may be empty.
QList<HostPlaceholder> hostPlaceholders(const Settings& settings) {
    QList<HostPlaceholder> out;
    for (const QString& key : Settings::hostKeys())
        out.append({QLatin1Char('{') + key + QLatin1Char('}'), settings.value(key)});
    return out;
}

// Walks the value tree in place, replacing placeholders in texts at any depth. Texts without '{'
// skip the replace passes, and values of other kinds stay as they are.
void replaceHosts(Value& value, const QList<HostPlaceholder>& hosts) {
    if (value.isText()) {
        QString text = value.toText();
        if (!text.contains(QLatin1Char('{'))) return;
        for (const HostPlaceholder& h : hosts)
            text.replace(h.placeholder, h.host);
        value = Value(std::move(text));
    } else if (value.isDict()) {
        Dict& dict = value.asDict();
        for (qsizetype i = 0; i < dict.count(); ++i)
            replaceHosts(dict.valueAt(i), hosts);
    } else if (value.isList()) {
        for (Value& item : value.asList().items())
            replaceHosts(item, hosts);
    }
}

// Text that does not parse to a dictionary gives an empty Dict, so a broken optional document
// still lets loading go on.
Dict documentOf(const QString& text, const QList<HostPlaceholder>& hosts) {
    Value value = json::parse(text);
    if (!value.isDict()) return {};
    replaceHosts(value, hosts);
    return value.toDict();
}

// texts: the documents in part order 1 to 5; missing ones empty.
ConfigurationResult fromTexts(const QStringList& texts, const Settings& settings, int screenWidthTwips) {
    const auto hosts = hostPlaceholders(settings);
    ConfigurationResult result;
    ConfigurationDocuments& docs = result.documents;
    docs.fieldDefs = documentOf(texts.value(0), hosts);
    // The field definitions are the one document nothing works without.
    if (!docs.fieldDefs.value(QStringLiteral("des")).isDict()) return failure();
    docs.settingsDoc = documentOf(texts.value(1), hosts);
    docs.carrierDefs = documentOf(texts.value(2), hosts);
    docs.backofficeDefs = documentOf(texts.value(3), hosts);
    docs.siteDefs = documentOf(texts.value(4), hosts);
    // Stores the screen width less 1000 twips as des.e; for example, 19200 twips gives 18200. The
    // des dictionary is known to exist here, because it was checked above.
    docs.fieldDefs.slot(QStringLiteral("des"))
        .asDict()
        .set(QStringLiteral("e"), Value(screenWidthTwips - 1000));
    result.ok = true;
    return result;
}

ConfigurationResult loadFromFolder(const QString& programFolder, const Settings& settings,
                                   int screenWidthTwips) {
    // Files are read in configurationFileNames order, which must match parts 1 to 5 as fromTexts
    // takes them. An unreadable file adds empty text.
    const QString folder = normaliseFolder(programFolder) + QLatin1StringView("config/");
    QStringList texts;
    for (const QLatin1StringView name : configurationFileNames) {
        QFile file(folder + name);
        texts.append(file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString());
    }
    return fromTexts(texts, settings, screenWidthTwips);
}

// The answer as it came (scrambled for the account), so that the copy is no
// easier to read than the answer on the wire.
void keepAnswer(const QString& programFolder, const QString& curAccount, const QString& answer) {
    const QString path = normaliseFolder(programFolder) + lastConfigurationFile(curAccount);
    // The account's data folder may not exist yet.
    QDir().mkpath(QFileInfo(path).path());
    // QSaveFile commits in one step, so an interrupted write leaves the previous copy whole. A
    // failed open simply keeps the old copy.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(answer.toUtf8());
    file.commit();
}

} // namespace

// The path is relative to the program folder, and callers prefix the normalised folder.
QString lastConfigurationFile(const QString& curAccount) {
    return QLatin1StringView("data/") + curAccount + QLatin1StringView("/lastconfig.txt");
}

ConfigurationResult loadLastConfiguration(const Settings& settings, const QString& curAccount,
                                          const QString& programFolder, int screenWidthTwips) {
    QFile file(normaliseFolder(programFolder) + lastConfigurationFile(curAccount));
    if (!file.open(QIODevice::ReadOnly)) return failure();
    const QString answer = QString::fromUtf8(file.readAll());
    // The kept copy is the scrambled answer, so it goes through the same descrambling as a fresh
    // one.
    const QString text = descramble(answer, curAccount, settings.value(Settings::scramblerSuffix));
    return readConfigurationAnswer(text, settings, screenWidthTwips);
}

QString configurationRequestAddress(const QString& serviceAddress, const QString& curAccount) {
    // The account is URL-encoded, and rnd is a random number in [0, 1), so no two request
    // addresses are alike.
    return serviceAddress + QLatin1StringView("?a=") + urlEncode(curAccount, false) +
           QLatin1StringView("&c=0&rnd=") + QString::number(QRandomGenerator::global()->generateDouble());
}

ConfigurationResult readConfigurationAnswer(const QString& answer, const Settings& settings,
                                            int screenWidthTwips) {
    // Text before the first marker is dropped, and parts beyond the sixth are ignored. For
    // example, "x<M>a<M>b" gives a and b, and the three missing documents read as empty.
    const QStringList parts = answer.split(configurationPartMarker);
    if (parts.size() < 2) return failure();
    return fromTexts(parts.mid(1, 5), settings, screenWidthTwips);
}

ConfigurationResult loadConfiguration(Network& network, const Settings& settings, const QString& curAccount,
                                      const QString& programFolder, int screenWidthTwips) {
    const QString serviceAddress = settings.value(Settings::configurationAddress);
    // With no service address, the documents come from config/, with no descrambling and no kept
    // copy.
    if (serviceAddress.isEmpty()) return loadFromFolder(programFolder, settings, screenWidthTwips);

    const QString answer =
        httpGet(network, configurationRequestAddress(serviceAddress, curAccount), QString(), true);
    // An empty answer, however the request failed, counts as failure and leaves the kept copy as
    // it was.
    if (answer.isEmpty()) return failure();
    const QString text = descramble(answer, curAccount, settings.value(Settings::scramblerSuffix));
    ConfigurationResult result = readConfigurationAnswer(text, settings, screenWidthTwips);
    // Only an answer that read successfully replaces the kept copy, so a bad answer never
    // overwrites the last good one.
    if (result.ok) keepAnswer(programFolder, curAccount, answer);
    return result;
}

} // namespace velmora
