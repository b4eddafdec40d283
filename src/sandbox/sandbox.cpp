/*
 * Runs a set of local HTTP servers, one per Host, that share one SandboxState guarded by its
 * mutex. The constructor gives every server the same pre-routing handler, which records each
 * target and can answer with scripted empty pages. The constructor also registers every route
 * group and seeds demo accounts and a small category tree. start() binds every host, then runs
 * each listen loop on its own thread; stop() stops the servers and joins those threads. Most
 * remaining methods take the lock to script answers or read back what clients sent.
 * configureProgramFolder() and adoptCategoryTree() link a program folder's settings and data to
 * the sandbox.
 */
#include "sandbox/sandbox.h"

#include "accounts/accounts.h"
#include "sandbox/sandboxstate.h"
#include "startup/session.h"
#include "startup/settings.h"
#include "startup/supportsettings.h"
#include "storage/files.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>

namespace velmora::sandbox {

// Header names are matched without regard to case; the first match wins, and an empty array means
// the header is absent.
QByteArray RecordedRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return {};
}

// Returns the first field with exactly this name, or an empty string; values() returns every match
// in the order posted.
QString ProductPost::value(const QString& name) const {
    for (const auto& [key, v] : fields) {
        if (key == name) return v;
    }
    return {};
}

QStringList ProductPost::values(const QString& name) const {
    QStringList out;
    for (const auto& [key, v] : fields) {
        if (key == name) out.append(v);
    }
    return out;
}

namespace {

// The server parses a multipart body into parts before any handler sees it.
// For the paths that need the bytes as sent, the Content-Type is put aside
// under this name before routing, and given back in the record.
const std::string setAsideContentType = "X-Sandbox-Content-Type";

// The declared type is replaced by application/octet-stream so that the server does not split the
// multipart body. The original value moves to the set-aside header, and nothing happens if there
// is no Content-Type.
void keepBodyRaw(httplib::Request& request) {
    if (!request.has_header("Content-Type")) return;
    const std::string contentType = request.get_header_value("Content-Type");
    request.headers.erase("Content-Type");
    request.headers.emplace(setAsideContentType, contentType);
    request.headers.emplace("Content-Type", "application/octet-stream");
}

} // namespace

// When the type was set aside, the substituted octet-stream Content-Type is dropped and the
// set-aside header is renamed back, so the record shows the type the client actually sent.
RecordedRequest recordOf(const httplib::Request& request, const std::string& body) {
    RecordedRequest record;
    record.method = QByteArray::fromStdString(request.method);
    record.target = QByteArray::fromStdString(request.target);
    const bool setAside = request.has_header(setAsideContentType);
    for (const auto& [key, value] : request.headers) {
        std::string name = key;
        if (setAside && QByteArray::fromStdString(name).compare("Content-Type", Qt::CaseInsensitive) == 0)
            continue;
        if (name == setAsideContentType) name = "Content-Type";
        record.headers.append({QByteArray::fromStdString(name), QByteArray::fromStdString(value)});
    }
    record.body = QByteArray::fromStdString(body);
    return record;
}

namespace {

// Each host gets its own server, and the servers share nothing but the state that the handlers
// capture.
std::array<std::unique_ptr<httplib::Server>, hostCount> makeHosts() {
    std::array<std::unique_ptr<httplib::Server>, hostCount> hosts;
    for (auto& host : hosts) {
        host = std::make_unique<httplib::Server>();
        // Headers and body go out in separate writes; without this each
        // answer waits for the client's delayed acknowledgement (~40 ms).
        host->set_tcp_nodelay(true);
    }
    return hosts;
}

// Enough workers that a few slow clients cannot hold up everybody else, and
// bounded reads so that none holds a worker for long.
constexpr size_t workersPerHost = 16;
// The write timeout uses the same three seconds.
constexpr time_t readTimeoutSeconds = 3;
// A request body is capped at 32 MiB, which is 33,554,432 bytes.
constexpr size_t maxRequestBytes = 32 * 1024 * 1024;
// Caps the target list that the pre-routing handler keeps.
constexpr qsizetype maxRecordedTargets = 100000;

// The settings key of each host other than Main, in Host order.
constexpr const char* hostSettingKeys[hostCount] = {
    nullptr,         "loginhost",    "homehost",      "bohost",      "uploadhost",
    "pichost",       "translatehost", "taobaohost",   "tmallhost",   "alibabahost",
    "aliexpresshost", "ebayhost",     "ebaystorehost", "dhgatehost",  "tradetanghost",
};

} // namespace

// server is an alias for the first host, Main.
SandboxState::SandboxState() : hosts(makeHosts()), server(*hosts[0]) {}

Sandbox::Sandbox(const QString& programFolder) : state_(std::make_unique<SandboxState>()) {
    state_->programFolder = programFolder;
    // The suffix starts from the saved settings, and setScramblerSuffix() can replace it later.
    state_->suffix = Settings().value(Settings::scramblerSuffix);

    SandboxState& state = *state_;
    for (auto& host : state.hosts) {
        // Every request is recorded, and a scripted empty answer wins over the route.
        host->set_pre_routing_handler([&state](const httplib::Request& request, httplib::Response& response) {
            // The server hands its own, non-const request object to this handler.
            if (state.rawBodyPaths.count(request.path)) keepBodyRaw(const_cast<httplib::Request&>(request));
            std::lock_guard lock(state.mutex);
            // A sandbox left running keeps the newest targets only.
            if (state.targets.size() >= maxRecordedTargets) state.targets.removeFirst();
            state.targets.append(QString::fromStdString(request.target));
            // Empty answers are keyed by path without the query, and each one used lowers the
            // count. After scriptEmptyAnswers("/x", 2), the first two requests to /x get an empty
            // 200 and the third reaches the route.
            auto empty = state.emptyAnswers.find(request.path);
            if (empty != state.emptyAnswers.end() && empty->second > 0) {
                --empty->second;
                response.status = 200;
                response.set_content(std::string(), "text/html");
                return httplib::Server::HandlerResponse::Handled;
            }
            return httplib::Server::HandlerResponse::Unhandled;
        });
        host->new_task_queue = [] { return new httplib::ThreadPool(workersPerHost); };
        host->set_read_timeout(readTimeoutSeconds);
        host->set_write_timeout(readTimeoutSeconds);
        host->set_payload_max_length(maxRequestBytes);
        // Short keep-alive so that stop() does not wait long on idle connections.
        host->set_keep_alive_timeout(1);
    }
    // Route groups may also register raw-body paths, as the picture bank does for /fileupload.
    addConfigServiceRoutes(state);
    addFixtureRoutes(state);
    addMarketRoutes(state);
    addAlibabaRoutes(state);
    addTranslateRoutes(state);
    addCatalogRoute(state);
    addPictureRoutes(state);
    addBuildServiceRoutes(state);
    addLoginRoutes(state);
    addBackOfficeRoutes(state);
    addFreightRoutes(state);
    addCategoryRoutes(state);
    addPictureBankRoutes(state);
    addEbayRoutes(state);
    addDhgateRoutes(state);
    addProductRoutes(state);
    state.backOffice.categories = smallCategoryTree();
    // Password keys are lowercase account names, and the staff account is tied to the seller's
    // store through storeOf.
    state.backOffice.passwords[QString(demoSellerAccount).toLower().toStdString()] =
        QString(demoSellerPassword).toStdString();
    const std::string staff = QString(demoStaffAccount).toLower().toStdString();
    state.backOffice.passwords[staff] = QString(demoStaffPassword).toStdString();
    state.backOffice.storeOf[staff] = QString(demoSellerAccount).toLower().toStdString();
}

Sandbox::~Sandbox() {
    stop();
}

// Returns false if already started. Main binds the given port unless it is 0; every other host,
// and Main with port 0, takes a port the system picks. If any bind fails, the servers bound so far
// are stopped and the call returns false.
bool Sandbox::start(int port) {
    if (!state_->listeners.empty()) return false;
    static const std::string address = "127.0.0.1";
    for (int i = 0; i < hostCount; ++i) {
        httplib::Server& server = *state_->hosts[size_t(i)];
        int bound = 0;
        if (i == 0 && port != 0)
            bound = server.bind_to_port(address, port) ? port : -1;
        else
            bound = server.bind_to_any_port(address);
        if (bound <= 0) {
            stop();
            return false;
        }
        state_->ports[size_t(i)] = bound;
    }
    // The loops start only after every port is known, so ports[] is complete before any request is
    // served.
    state_->stopping = false;
    for (auto& server : state_->hosts)
        state_->listeners.emplace_back([s = server.get()] { s->listen_after_bind(); });
    // A server told to stop before its loop runs would never stop: start()
    // returns only once every loop runs.
    for (auto& server : state_->hosts) {
        while (!server->is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The stop flag is set before the servers stop, and the threads are joined before the list is
// cleared; start() checks that list to refuse a second start.
void Sandbox::stop() {
    state_->stopping = true;
    for (auto& server : state_->hosts)
        server->stop();
    for (std::thread& listener : state_->listeners)
        listener.join();
    state_->listeners.clear();
}

int Sandbox::port(Host host) const {
    return state_->ports[size_t(host)];
}

QString Sandbox::baseUrl(Host host) const {
    return QString::fromStdString(state_->baseUrl(host));
}

// Gives three addresses on Main, then one entry per other host, where index i in hostSettingKeys
// names Host(i).
QList<QPair<QString, QString>> Sandbox::settingsForProgram() const {
    const QString main = baseUrl(Host::Main);
    QList<QPair<QString, QString>> settings{
        {QString(Settings::configurationAddress), main + QStringLiteral("/config")},
        {QString(Settings::updateCheckAddress), main + QStringLiteral("/update")},
        {QString(Settings::downloadAddress), main + QStringLiteral("/soft/vlm.jpg")},
    };
    for (int i = 1; i < hostCount; ++i)
        settings.append({QLatin1StringView(hostSettingKeys[i]), baseUrl(Host(i))});
    return settings;
}

// Writes the sandbox addresses into the folder's support settings and opens its sys database.
// Every stored account loses its default flag, then the demo seller and staff accounts are
// appended, with only the seller's third field set. The call succeeds only if both demo accounts
// are among those saved.
bool Sandbox::configureProgramFolder(const QString& programFolder) const {
    Dict changes;
    for (const auto& [key, value] : settingsForProgram())
        changes.set(key, value);
    if (!writeSupportSettings(programFolder, changes)) return false;

    Session session(programFolder);
    loadSupportSettings(session);
    if (!openDatabase(session.sysConn, session.path(QStringLiteral("data/sys.jpg")), session.dbPassword()))
        return false;
    QList<AccountRow> rows = loadAccounts(session.sysConn);
    for (AccountRow& row : rows)
        row.isDefault = false;
    rows.append({QString(demoSellerAccount), QString(demoSellerPassword), true, false});
    rows.append({QString(demoStaffAccount), QString(demoStaffPassword), false, false});
    const QStringList saved = saveAccounts(session, rows);
    return saved.contains(QString(demoSellerAccount)) && saved.contains(QString(demoStaffAccount));
}

void Sandbox::setScramblerSuffix(const QString& suffix) {
    std::lock_guard lock(state_->mutex);
    state_->suffix = suffix;
}

void Sandbox::setOfferedVersion(const QString& version) {
    std::lock_guard lock(state_->mutex);
    state_->offeredVersion = version;
}

void Sandbox::setUpdateAnswer(const QString& answer) {
    std::lock_guard lock(state_->mutex);
    state_->updateAnswer = answer;
}

void Sandbox::clearUpdateAnswer() {
    std::lock_guard lock(state_->mutex);
    state_->updateAnswer.reset();
}

void Sandbox::setBuild(const QByteArray& bytes) {
    std::lock_guard lock(state_->mutex);
    state_->build = bytes.toStdString();
}

// Replaces any earlier count for the path; a count of zero or less lets every request reach its
// route.
void Sandbox::scriptEmptyAnswers(const QString& path, int count) {
    std::lock_guard lock(state_->mutex);
    state_->emptyAnswers[path.toStdString()] = count;
}

QStringList Sandbox::requestTargets() const {
    std::lock_guard lock(state_->mutex);
    return state_->targets;
}

// Counts retained targets whose part before '?' equals path exactly, so "/a?x=1" counts for "/a"
// but "/a/b" does not.
int Sandbox::requestCount(const QString& path) const {
    std::lock_guard lock(state_->mutex);
    int count = 0;
    for (const QString& target : state_->targets) {
        if (target.section(QLatin1Char('?'), 0, 0) == path) ++count;
    }
    return count;
}

QList<RecordedRequest> Sandbox::echoedRequests() const {
    std::lock_guard lock(state_->mutex);
    return state_->echoes;
}

// Only the recorded traffic is cleared; uploads, bank pictures, sessions and listings stay.
void Sandbox::clearRecords() {
    std::lock_guard lock(state_->mutex);
    state_->targets.clear();
    state_->echoes.clear();
    state_->backOffice.requests.clear();
}

void Sandbox::addSellerAccount(const QString& account, const QString& password) {
    std::lock_guard lock(state_->mutex);
    state_->backOffice.passwords[account.toLower().toStdString()] = password.toStdString();
}

void Sandbox::signOutEverybody() {
    std::lock_guard lock(state_->mutex);
    state_->backOffice.sessions.clear();
}

int Sandbox::signInCount() const {
    std::lock_guard lock(state_->mutex);
    return int(state_->backOffice.sessions.size());
}

QList<QPair<QString, QString>> Sandbox::freightTemplates(const QString& account) const {
    std::lock_guard lock(state_->mutex);
    QList<QPair<QString, QString>> out;
    for (const auto& [id, name] : sellerData(*state_, account.toStdString()).templates)
        out.append({QString::fromStdString(id), QString::fromStdString(name)});
    return out;
}

void Sandbox::setProductGroups(const QString& account, const QList<QPair<QString, QString>>& groups) {
    std::lock_guard lock(state_->mutex);
    auto& data = sellerData(*state_, account.toStdString());
    data.groups.clear();
    for (const auto& [id, name] : groups)
        data.groups.emplace_back(id.toStdString(), name.toStdString());
}

void Sandbox::setCategoryTree(const QList<SandboxCategory>& tree) {
    std::lock_guard lock(state_->mutex);
    state_->backOffice.categories.assign(tree.begin(), tree.end());
}

QList<SandboxCategory> Sandbox::categoryTree() const {
    std::lock_guard lock(state_->mutex);
    return QList<SandboxCategory>(state_->backOffice.categories.begin(), state_->backOffice.categories.end());
}

QString Sandbox::backOfficeLanguage(const QString& account) const {
    std::lock_guard lock(state_->mutex);
    const auto found = state_->backOffice.languages.find(account.toStdString());
    return found == state_->backOffice.languages.end() ? QString() : QString::fromStdString(found->second);
}

void Sandbox::setMarketItem(Host host, int id, const MarketItem& item) {
    std::lock_guard lock(state_->mutex);
    state_->marketItems[{int(host), id}] = item;
}

int Sandbox::pictureUploadCount() const {
    std::lock_guard lock(state_->mutex);
    return int(state_->backOffice.uploads.size());
}

void Sandbox::dropBankPictures() {
    std::lock_guard lock(state_->mutex);
    state_->backOffice.bank.clear();
}

QList<RecordedRequest> Sandbox::backOfficeRequests() const {
    std::lock_guard lock(state_->mutex);
    return state_->backOffice.requests;
}

void Sandbox::setBuildKind(BuildKind kind) {
    std::lock_guard lock(state_->mutex);
    state_->buildKind = kind;
}

void Sandbox::setBuildSignature(const QByteArray& signature) {
    std::lock_guard lock(state_->mutex);
    state_->buildSignature = signature.toStdString();
}

void Sandbox::servePage(Host host, const QString& path, const QByteArray& bytes, const QString& contentType) {
    std::lock_guard lock(state_->mutex);
    state_->savedPages[{int(host), path.toStdString()}] = {bytes.toStdString(), contentType.toStdString()};
}

void Sandbox::scriptProductPosts(const QList<PostAnswer>& answers) {
    std::lock_guard lock(state_->mutex);
    state_->backOffice.postAnswers.assign(answers.begin(), answers.end());
}

// A negative value is stored as 0, and the post counter restarts from zero.
void Sandbox::askCodeEvery(int posts) {
    std::lock_guard lock(state_->mutex);
    state_->backOffice.codeEvery = std::max(posts, 0);
    state_->backOffice.postsCounted = 0;
}

QList<ProductPost> Sandbox::productPosts() const {
    std::lock_guard lock(state_->mutex);
    return state_->backOffice.productPosts;
}

QList<SandboxListing> Sandbox::listings(const QString& account) const {
    std::lock_guard lock(state_->mutex);
    QList<SandboxListing> out;
    for (const Listing& listing : sellerData(*state_, account.toStdString()).listings) {
        SandboxListing one{QString::fromStdString(listing.pid), listing.kind, listing.locked, {}, {}};
        for (const auto& [name, value] : listing.fields)
            one.fields.append({QString::fromStdString(name), QString::fromStdString(value)});
        for (const std::string& photo : listing.photos)
            one.photos.append(QString::fromStdString(photo));
        out.append(one);
    }
    return out;
}

void Sandbox::setListingState(const QString& account, const QString& pid, int kind, bool locked) {
    std::lock_guard lock(state_->mutex);
    // Every listing with this pid changes, not just the first.
    for (Listing& listing : sellerData(*state_, account.toStdString()).listings) {
        if (listing.pid != pid.toStdString()) continue;
        listing.kind = kind;
        listing.locked = locked;
    }
}

void Sandbox::removeListing(const QString& account, const QString& pid) {
    std::lock_guard lock(state_->mutex);
    auto& listings = sellerData(*state_, account.toStdString()).listings;
    // Removes every listing whose pid matches.
    std::erase_if(listings, [&pid](const Listing& listing) { return listing.pid == pid.toStdString(); });
}

void Sandbox::setListPageSize(int size) {
    std::lock_guard lock(state_->mutex);
    state_->backOffice.listPageSize = size;
}

QByteArray Sandbox::backOfficePicture(const QString& path) const {
    std::lock_guard lock(state_->mutex);
    const auto found = state_->backOffice.photos.find(path.toStdString());
    return found == state_->backOffice.photos.end() ? QByteArray() : QByteArray::fromStdString(found->second);
}

// Replaces the sandbox category tree with the one in the folder's data database. It returns false,
// leaving the current tree, if the database does not open, the cate table is empty, or no category
// hangs from a root.
bool Sandbox::adoptCategoryTree(const QString& programFolder) {
    Session session(programFolder);
    loadSupportSettings(session);
    if (!openDatabase(session.dataConn, session.path(QStringLiteral("data/data.jpg")), session.dbPassword()))
        return false;
    // Ordering by id keeps siblings in table order within each parent's list.
    RecordSet rows = session.dataConn.query(QStringLiteral("select txt, val, fatherval, attrjson from cate order by id"));
    if (!rows.isValid() || rows.count() == 0) return false;
    // The page lists every category after its parent, a level deeper.
    std::map<QString, QList<SandboxCategory>> children; // father -> its categories, level unset
    for (; !rows.atEnd(); rows.next()) {
        QString attributes = rows.text(QStringLiteral("attrjson")).trimmed();
        // An empty JSON list is stored as no attributes at all.
        if (attributes == QLatin1StringView("[]")) attributes.clear();
        children[rows.text(QStringLiteral("fatherval"))].append(
            {0, rows.text(QStringLiteral("val")), rows.text(QStringLiteral("txt")), attributes});
    }
    std::vector<SandboxCategory> tree;
    // Walks depth first, so each category comes right before its descendants. Levels above 6 are
    // cut off, which also ends the walk if parent values form a cycle.
    std::function<void(const QString&, int)> walk = [&](const QString& father, int level) {
        const auto found = children.find(father);
        if (found == children.end() || level > 6) return;
        // Each category is a copy, so setting its level leaves the grouped list untouched.
        for (SandboxCategory category : found->second) {
            category.level = level;
            tree.push_back(category);
            walk(category.id, level + 1);
        }
    };
    // Both an empty father and "0" mark top-level categories. Rows with val 1 under father 0 and
    // val 2 under father 1 give 1 at level 1 and 2 at level 2; rows under any other unreachable
    // father are left out.
    walk(QString(), 1);
    walk(QStringLiteral("0"), 1);
    if (tree.empty()) return false;
    // The lock is taken only for the swap, after all database work is done.
    std::lock_guard lock(state_->mutex);
    state_->backOffice.categories = std::move(tree);
    return true;
}

} // namespace velmora::sandbox
