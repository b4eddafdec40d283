#pragma once

#include "sandbox/sandbox.h"

#include <httplib.h>

#include <QString>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace velmora::sandbox {

// One sample address of /_catalog: a site's product, list or store page.
struct CatalogEntry {
    std::string site; // "taobao"
    std::string kind; // "products", "lists" or "stores"
    Host host;
    std::string target; // path and query
};

// What the route groups share. Handlers run on the servers' threads: every
// member but the servers and the flags is read and written under `mutex`.
struct SandboxState {
    SandboxState();

    // One server per host (index: Host); `server` is the main host's.
    std::array<std::unique_ptr<httplib::Server>, hostCount> hosts;
    httplib::Server& server;
    httplib::Server& host(Host h) { return *hosts[size_t(h)]; }
    std::array<int, hostCount> ports{};
    std::vector<std::thread> listeners;
    std::atomic<bool> stopping{false};
    // Paths whose handlers read the body raw, multipart or not; set while the
    // routes are added, read-only once the servers run.
    std::set<std::string> rawBodyPaths;
    // Sample addresses; set while the routes are added.
    std::vector<CatalogEntry> catalog;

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
    // Pages handed over by tests, by (host, path): bytes and content type.
    std::map<std::pair<int, std::string>, std::pair<std::string, std::string>> savedPages;
    // JPEG bytes of the marketplace pictures; set while the routes are added.
    std::vector<std::string> pictures;

    std::string baseUrl(Host h) const { return "http://127.0.0.1:" + std::to_string(ports[size_t(h)]); }
};

// Route groups, one file each.
void addConfigServiceRoutes(SandboxState& state);
void addFixtureRoutes(SandboxState& state);
void addCatalogRoute(SandboxState& state);
void addPictureRoutes(SandboxState& state);
void addBuildServiceRoutes(SandboxState& state);
void addMarketRoutes(SandboxState& state);
void addTranslateRoutes(SandboxState& state);

// The request as the client sent it (see rawBodyPaths).
RecordedRequest recordOf(const httplib::Request& request, const std::string& body);

} // namespace velmora::sandbox
