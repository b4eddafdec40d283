#pragma once

#include <QString>

#include <functional>

namespace velmora {

class Network;
class Settings;

// Starts a program by its path without arguments; true when it started.
using ProgramStarter = std::function<bool(const QString& path)>;

// Starts the program detached from this one.
bool startDetachedProgram(const QString& path);

// The version the update service is asked about: major.minor.revision.
QString programVersion();

enum class UpdateCheck {
    Continue, // no newer build, no answer, or no update service set
    HandOver, // the updater runs: the program must end now
};

// Asks the update service of the settings whether a newer build exists; on
// the answer "0" (blanks aside) leaves the download address for the updater,
// starts "update" of the program folder and tells the caller to end. When the updater cannot be started, start-up goes on.
UpdateCheck checkForUpdate(Network& network, const Settings& settings, const QString& programFolder,
                           const ProgramStarter& start = startDetachedProgram);

// Where the updater downloads the new build from: the download address of
// the settings; a bare host there, or no download address at all (then the
// update service's host), means the path /soft/vlm.jpg on that host.
QString updateDownloadAddress(const Settings& settings);
// The updater reads no settings of ours: its download address is left for it
// in this file beside it.
inline constexpr auto updateSourceFileName = QLatin1StringView("update-source.txt");
bool writeUpdateSource(const Settings& settings, const QString& programFolder);

// The check's request: address?ver=<version>&rnd=<random>.
QString updateCheckAddress(const QString& serviceAddress, const QString& version);

} // namespace velmora
