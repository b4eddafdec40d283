#pragma once

#include "sandbox/sandbox.h"

#include <httplib.h>

#include <QString>

#include <array>
#include <functional>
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

// One listing of a seller (see SandboxListing).
struct Listing {
    std::string pid;
    int kind = 1;
    bool locked = false;
    std::vector<std::pair<std::string, std::string>> fields;
    std::vector<std::string> photos; // back-office paths
    std::string freightXml;
};

// What one seller has made in the back office.
struct SellerData {
    std::vector<Listing> listings;
    bool listingsMade = false;
    // The tokens of the last form or code page handed out; a post must
    // carry them back.
    std::string token;
    std::string art;
    bool codeAsked = false;
    std::vector<std::pair<std::string, std::string>> groups;    // id, name (as the page writes it)
    std::vector<std::pair<std::string, std::string>> templates; // id, name
    std::map<std::string, std::string> templateBodies;          // id -> the last form posted
    int nextId = 5001;
};

// The seller back office's own state: accounts, sign-ins and what was sent.
struct BackOfficeState {
    std::vector<SandboxCategory> categories;       // the category page, in order
    std::map<std::string, std::string> languages;  // account -> last language chosen
    std::map<std::string, std::string> uploads;    // upload id -> file bytes
    std::map<std::string, std::string> bank;       // picture host path -> file bytes
    int nextUploadId = 70001;
    std::map<std::string, std::string> photos;     // back-office picture path -> bytes
    int nextPhoto = 1;
    long long nextProductId = 1005007000000001LL;
    int tokenSerial = 1;
    int listPageSize = 3;
    std::vector<PostAnswer> postAnswers;           // scripted, taken from the front
    int codeEvery = 0;                             // every Nth post asks for a code; 0: none
    int postsCounted = 0;                          // posts counted towards codeEvery
    QList<ProductPost> productPosts;
    std::map<std::string, SellerData> sellers; // lower-case account -> data
    std::map<std::string, std::string> passwords; // lower-case account -> password
    std::map<std::string, std::string> storeOf;   // lower-case staff account -> its store's account
    std::map<std::string, std::string> sessions;  // session cookie value -> account
    std::string returnUrl;                         // where the last sign-in goes on to
    QList<RecordedRequest> requests;               // every request to its hosts
};

inline constexpr const char* sessionCookieName = "xman_us_t";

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
    // Data address of a script-built product page -> requests answered so far.
    std::map<std::string, int> dataRequests;
    QStringList targets;
    QList<RecordedRequest> echoes;
    // Pages handed over by tests, by (host, path): bytes and content type.
    std::map<std::pair<int, std::string>, std::pair<std::string, std::string>> savedPages;
    // (host, product id) -> how its Taobao or Tmall page moved (see setMarketItem).
    std::map<std::pair<int, int>, MarketItem> marketItems;
    // JPEG bytes of the marketplace pictures; set while the routes are added.
    std::vector<std::string> pictures;
    BackOfficeState backOffice;

    std::string baseUrl(Host h) const { return "http://127.0.0.1:" + std::to_string(ports[size_t(h)]); }
};

// Route groups, one file each.
void addConfigServiceRoutes(SandboxState& state);
void addFixtureRoutes(SandboxState& state);
void addCatalogRoute(SandboxState& state);
void addPictureRoutes(SandboxState& state);
void addBuildServiceRoutes(SandboxState& state);
void addMarketRoutes(SandboxState& state);
void addAlibabaRoutes(SandboxState& state);
void addTranslateRoutes(SandboxState& state);
void addLoginRoutes(SandboxState& state);
void addBackOfficeRoutes(SandboxState& state);
void addFreightRoutes(SandboxState& state);
void addCategoryRoutes(SandboxState& state);
void addPictureBankRoutes(SandboxState& state);
void addEbayRoutes(SandboxState& state);
void addDhgateRoutes(SandboxState& state);
void addProductRoutes(SandboxState& state);

// One part of a multipart body.
struct MultipartPart {
    std::string name;
    std::string filename;
    std::string content;
};
// The parts of a multipart body as it came (the server's own parser wants a
// line break after the closing delimiter, which clients need not send).
std::vector<MultipartPart> multipartParts(const std::string& body, const std::string& contentType);
// Text for an HTML page: <, >, & and " escaped.
std::string htmlEscape(const std::string& text);
// A verification-code picture: four random digits drawn as segments over
// noise, PNG bytes; a new one each call.
std::string captchaPicture();
// New form tokens for the seller, and the hidden inputs that carry them
// with the picture bank's space line. Called with the mutex held.
void issueTokens(SandboxState& state, SellerData& data);
std::string formTokens(const SellerData& data);
// The sample listings of a new seller. Called with the mutex held.
void makeSampleListings(SandboxState& state, SellerData& data);
std::vector<SandboxCategory> smallCategoryTree();
// The seller's data, made with the sample groups and templates on first use.
// Called with the mutex held.
SellerData& sellerData(SandboxState& state, const std::string& account);

// The account whose session cookie the request carries; empty when none.
// Called with the mutex held.
std::string signedInAccount(SandboxState& state, const httplib::Request& request);

// A back-office page: runs only for a signed-in seller (the account is
// passed, the mutex not held); without the session cookie it sends the
// client to the login site.
using OfficeHandler = std::function<void(const std::string& account, const httplib::Request&, httplib::Response&)>;
void officePage(SandboxState& state, const std::string& method, const std::string& path, OfficeHandler handler);

// The request as the client sent it (see rawBodyPaths).
RecordedRequest recordOf(const httplib::Request& request, const std::string& body);

} // namespace velmora::sandbox
