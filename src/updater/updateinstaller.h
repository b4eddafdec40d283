#pragma once

#include "updater/downloader.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace velmora::updater {

// Starts a program by its path without arguments; true when it started.
using ProgramStarter = std::function<bool(const QString& path)>;
bool startProgram(const QString& path);

// Replaces the main program with a newer build and starts it again:
// downloads the build beside the program, checks its signature, swaps it in
// with one rename, and starts whatever main program is then in place, so a
// failed update leaves the old build running.
class UpdateInstaller {
public:
    enum class Outcome { Installed, DownloadFailed, Refused, ReplaceFailed, Cancelled };

    // The main program, the downloaded build and the file the main program
    // leaves with the download address, all in the program folder.
    static constexpr auto programName = QLatin1StringView("velmora");
    static constexpr auto downloadName = QLatin1StringView("ls");
    static constexpr auto addressFileName = QLatin1StringView("update-source.txt");
    // Used when the main program left no address.
    static constexpr auto defaultAddress = QLatin1StringView("https://www.velmora.cn/soft/vlm.jpg");
    // Builds larger than this are refused before they are read for checking.
    static constexpr qint64 maxBuildSize = qint64(512) * 1024 * 1024;

    // publicKey: the raw Ed25519 key builds must be signed with.
    UpdateInstaller(const QString& programFolder, const QByteArray& publicKey,
                    ProgramStarter start = startProgram);

    Downloader& downloader() { return downloader_; }

    // The address in the address file of the program folder, or the default.
    QString downloadAddress() const;
    // The signature is served beside the build: the path with ".sig" added.
    static QString signatureAddress(const QString& buildAddress);

    // Downloads, checks and installs the build, then starts the main program
    // in every case but a cancel.
    Outcome run(const QString& address);
    Outcome run() { return run(downloadAddress()); }

    // The person closed the window: a running download stops, nothing is
    // replaced and nothing is started.
    void cancel();

    // Whether the file carries a valid detached signature by the key.
    static bool verifyFile(const QString& path, const QByteArray& signature, const QByteArray& publicKey);

private:
    Outcome install(const QString& address);
    QString path(QLatin1StringView name) const;

    QString folder_;
    QByteArray publicKey_;
    ProgramStarter start_;
    Downloader downloader_;
    bool cancelled_ = false;
};

} // namespace velmora::updater
