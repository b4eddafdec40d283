/*
 * Downloads a new build beside the main program, checks its Ed25519 detached signature with
 * libsodium against the key given at construction, and moves it over the main program with one
 * rename. run() drives install() and then starts whatever main program is in place through the
 * injected starter, unless the update was cancelled. cancel() sets a flag and stops the
 * downloader; install() checks that flag before and after the blocking download. Every failing
 * step of install() removes the downloaded file, so no partial or unchecked build is left in the
 * folder.
 */
#include "updater/updateinstaller.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUrl>

#include <sodium.h>

#include <filesystem>
#include <unistd.h>

namespace velmora::updater {

bool startProgram(const QString& path) {
    // The program gets an empty argument list; the result only tells whether the process could be
    // started.
    return QProcess::startDetached(path, {});
}

UpdateInstaller::UpdateInstaller(const QString& programFolder, const QByteArray& publicKey,
                                 ProgramStarter start)
    : folder_(QDir(programFolder).absolutePath()), publicKey_(publicKey), start_(std::move(start)) {}

QString UpdateInstaller::path(QLatin1StringView name) const {
    // folder_ was made absolute in the constructor, so every path built here is absolute whatever
    // the current directory is.
    return folder_ + u'/' + name;
}

QString UpdateInstaller::downloadAddress() const {
    QFile file(path(addressFileName));
    if (file.open(QIODevice::ReadOnly)) {
        // Only the first line of at most 4096 bytes is used, trimmed; an empty first line or a
        // missing file falls back to the default address.
        const QString address = QString::fromUtf8(file.read(4096)).section(u'\n', 0, 0).trimmed();
        if (!address.isEmpty()) return address;
    }
    return QString(defaultAddress);
}

QString UpdateInstaller::signatureAddress(const QString& buildAddress) {
    QUrl url(buildAddress);
    url.setPath(url.path() + QLatin1StringView(".sig"));
    return url.toString();
}

bool UpdateInstaller::verifyFile(const QString& filePath, const QByteArray& signature,
                                 const QByteArray& publicKey) {
    // The sizes are checked before any libsodium call, so the verify call below never reads past
    // either buffer; an empty signature from a failed fetch ends here.
    if (signature.size() != crypto_sign_BYTES || publicKey.size() != crypto_sign_PUBLICKEYBYTES) return false;
    if (sodium_init() < 0) return false;
    QFile file(filePath);
    // The size cap is tested before readAll, so an oversized file is refused without being loaded
    // into memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxBuildSize) return false;
    const QByteArray bytes = file.readAll();
    // A short read, for example a file that shrank while being read, is refused rather than
    // verified on partial bytes.
    if (bytes.size() != file.size()) return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                       reinterpret_cast<const unsigned char*>(bytes.constData()),
                                       static_cast<unsigned long long>(bytes.size()),
                                       reinterpret_cast<const unsigned char*>(publicKey.constData())) == 0;
}

void UpdateInstaller::cancel() {
    // The flag is set before the download is stopped, so when DLFile returns inside install() the
    // flag is already seen.
    cancelled_ = true;
    downloader_.DLFileStop();
}

UpdateInstaller::Outcome UpdateInstaller::install(const QString& address) {
    const QString build = path(downloadName);
    if (cancelled_) return Outcome::Cancelled;
    // The build is written under downloadName in the program folder, never directly over the
    // running program.
    const qint64 written = downloader_.DLFile(address, build);
    if (cancelled_) {
        QFile::remove(build);
        return Outcome::Cancelled;
    }
    // Zero bytes, an incomplete download or a missing file all count as a failed download, and any
    // leftover file is removed.
    if (written == 0 || !downloader_.lastDownloadComplete() || !QFile::exists(build)) {
        QFile::remove(build);
        return Outcome::DownloadFailed;
    }
    // At most 1024 bytes are fetched; anything that is not exactly crypto_sign_BYTES long is
    // refused by verifyFile.
    const QByteArray signature = downloader_.fetchSmall(signatureAddress(address), 1024);
    if (!verifyFile(build, signature, publicKey_)) {
        QFile::remove(build);
        return Outcome::Refused;
    }

    QFile file(build);
    // fsync forces the build's bytes to disk before the rename, so the renamed file cannot be a
    // name without its data; the permissions give the owner read, write and execute, and group and
    // others read and execute.
    const bool ready =
        file.open(QIODevice::ReadWrite) && ::fsync(file.handle()) == 0 &&
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                            QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                            QFileDevice::ExeOther);
    file.close();
    // rename() replaces the old program in one step: there is always a
    // complete main program file under its name.
    std::error_code error;
    // The rename is attempted only when the file was synced and made executable; its failure
    // arrives through error, not an exception.
    if (ready)
        std::filesystem::rename(QFile::encodeName(build).toStdString(),
                                QFile::encodeName(path(programName)).toStdString(), error);
    // On any failure the old program keeps its name and the downloaded file is removed.
    if (!ready || error) {
        QFile::remove(build);
        return Outcome::ReplaceFailed;
    }
    return Outcome::Installed;
}

UpdateInstaller::Outcome UpdateInstaller::run(const QString& address) {
    const Outcome outcome = install(address);
    // DownloadFailed, Refused and ReplaceFailed still start the program, which is then the old
    // build; only a cancel starts nothing.
    if (outcome != Outcome::Cancelled) start_(path(programName));
    return outcome;
}

} // namespace velmora::updater
