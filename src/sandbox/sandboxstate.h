#pragma once

#include "sandbox/sandbox.h"

#include <httplib.h>

#include <QString>

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace velmora::sandbox {

// What the route groups share. Handlers run on the server's threads: every
// member but the server and the flags is read and written under `mutex`.
struct SandboxState {
    httplib::Server server;
    std::thread listener;
    int port = 0;
    std::atomic<bool> stopping{false};
    // Paths whose handlers read the body raw, multipart or not; set while the
    // routes are added, read-only once the server runs.
    std::set<std::string> rawBodyPaths;

    mutable std::mutex mutex;
    QString programFolder;
    QString suffix;
    QString offeredVersion;
    std::optional<QString> updateAnswer;
    std::optional<std::string> build;
    std::optional<std::string> buildSignature;
    Sandbox::BuildKind buildKind = Sandbox::BuildKind::Good;
    std::map<std::string, int> emptyAnswers;
    QStringList targets;
    QList<RecordedRequest> echoes;
};

// Route groups, one file each.
void addConfigServiceRoutes(SandboxState& state);
void addFixtureRoutes(SandboxState& state);
void addBuildServiceRoutes(SandboxState& state);

// The request as the client sent it (see rawBodyPaths).
RecordedRequest recordOf(const httplib::Request& request, const std::string& body);

} // namespace velmora::sandbox
