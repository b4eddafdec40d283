/*
 * Decides at start-up whether to hand over to the updater. checkForUpdate asks the configured
 * service about this program's version. Only an answer of "0", blanks trimmed, leads on: the
 * download address is written into a file beside the program (updateDownloadAddress, then
 * writeUpdateSource), and the "update" program is started through the given starter. Any other
 * answer, an empty service address or a failed start lets start-up continue.
 */
#include "startup/updatecheck.h"

#include "common/httptransfer.h"
#include "common/network.h"
#include "common/text.h"
#include "startup/settings.h"

#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QUrl>
#include <QRandomGenerator>

// The build system may pass the project version; this is the version of the
// sources otherwise.
#ifndef VELMORA_VERSION
#define VELMORA_VERSION "1.0.0"
#endif

namespace velmora {

bool startDetachedProgram(const QString& path) {
    return QProcess::startDetached(path, {});
}

QString programVersion() {
    return QStringLiteral(VELMORA_VERSION);
}

QString updateCheckAddress(const QString& serviceAddress, const QString& version) {
    // The version is URL-encoded, and the random number makes each request address differ from the
    // previous one.
    return serviceAddress + QLatin1StringView("?ver=") + urlEncode(version, false) +
           QLatin1StringView("&rnd=") + QString::number(QRandomGenerator::global()->generateDouble());
}

QString updateDownloadAddress(const Settings& settings) {
    QString configured = settings.value(Settings::downloadAddress);
    if (configured.isEmpty()) {
        const QUrl service(settings.value(Settings::updateCheckAddress));
        // With no download address configured, only the scheme, host and port of the update
        // service address are kept; its path, query and fragment are dropped.
        configured = service.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
    }
    QUrl address(configured);
    if (address.path().isEmpty() || address.path() == QLatin1StringView("/"))
        address.setPath(QStringLiteral("/soft/vlm.jpg"));
    return address.toString();
}

bool writeUpdateSource(const Settings& settings, const QString& programFolder) {
    // QSaveFile writes to a temporary file and replaces update-source.txt only on commit, so the
    // updater does not find a half-written address.
    QSaveFile file(normaliseFolder(programFolder) + updateSourceFileName);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(updateDownloadAddress(settings).toUtf8() + '\n');
    return file.commit();
}

UpdateCheck checkForUpdate(Network& network, const Settings& settings, const QString& programFolder,
                           const ProgramStarter& start) {
    const QString serviceAddress = settings.value(Settings::updateCheckAddress);
    if (serviceAddress.isEmpty()) return UpdateCheck::Continue;
    const QString answer = transferFetch(network, updateCheckAddress(serviceAddress, programVersion()), 3,
                                         QStringLiteral("utf-8"), true);
    if (trimBlanks(answer) != QLatin1StringView("0")) return UpdateCheck::Continue;
    writeUpdateSource(settings, programFolder);
    // Ending without a running updater would leave the person with no program.
    if (!start(normaliseFolder(programFolder) + QLatin1StringView("update"))) return UpdateCheck::Continue;
    return UpdateCheck::HandOver;
}

} // namespace velmora
