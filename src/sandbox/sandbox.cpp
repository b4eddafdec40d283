#include "sandbox/sandbox.h"

#include "sandbox/sandboxstate.h"
#include "startup/settings.h"

namespace velmora::sandbox {

QByteArray RecordedRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    }
    return {};
}

namespace {

// The server parses a multipart body into parts before any handler sees it.
// For the paths that need the bytes as sent, the Content-Type is put aside
// under this name before routing, and given back in the record.
const std::string setAsideContentType = "X-Sandbox-Content-Type";

void keepBodyRaw(httplib::Request& request) {
    if (!request.has_header("Content-Type")) return;
    const std::string contentType = request.get_header_value("Content-Type");
    request.headers.erase("Content-Type");
    request.headers.emplace(setAsideContentType, contentType);
    request.headers.emplace("Content-Type", "application/octet-stream");
}

} // namespace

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

Sandbox::Sandbox(const QString& programFolder) : state_(std::make_unique<SandboxState>()) {
    state_->programFolder = programFolder;
    state_->suffix = Settings().value(Settings::scramblerSuffix);

    SandboxState& state = *state_;
    // Every request is recorded, and a scripted empty answer wins over the route.
    state.server.set_pre_routing_handler(
        [&state](const httplib::Request& request, httplib::Response& response) {
            // The server hands its own, non-const request object to this handler.
            if (state.rawBodyPaths.count(request.path)) keepBodyRaw(const_cast<httplib::Request&>(request));
            std::lock_guard lock(state.mutex);
            state.targets.append(QString::fromStdString(request.target));
            auto empty = state.emptyAnswers.find(request.path);
            if (empty != state.emptyAnswers.end() && empty->second > 0) {
                --empty->second;
                response.status = 200;
                response.set_content(std::string(), "text/html");
                return httplib::Server::HandlerResponse::Handled;
            }
            return httplib::Server::HandlerResponse::Unhandled;
        });
    // Short keep-alive so that stop() does not wait long on idle connections.
    state.server.set_keep_alive_timeout(1);
    addConfigServiceRoutes(state);
    addFixtureRoutes(state);
    addBuildServiceRoutes(state);
}

Sandbox::~Sandbox() {
    stop();
}

bool Sandbox::start(int port) {
    if (state_->listener.joinable()) return false;
    static const std::string host = "127.0.0.1";
    if (port == 0) {
        state_->port = state_->server.bind_to_any_port(host);
        if (state_->port <= 0) return false;
    } else {
        if (!state_->server.bind_to_port(host, port)) return false;
        state_->port = port;
    }
    state_->stopping = false;
    state_->listener = std::thread([this] { state_->server.listen_after_bind(); });
    return true;
}

void Sandbox::stop() {
    state_->stopping = true;
    if (state_->listener.joinable()) {
        state_->server.stop();
        state_->listener.join();
    }
}

int Sandbox::port() const {
    return state_->port;
}

QString Sandbox::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:") + QString::number(state_->port);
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

void Sandbox::scriptEmptyAnswers(const QString& path, int count) {
    std::lock_guard lock(state_->mutex);
    state_->emptyAnswers[path.toStdString()] = count;
}

QStringList Sandbox::requestTargets() const {
    std::lock_guard lock(state_->mutex);
    return state_->targets;
}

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

void Sandbox::clearRecords() {
    std::lock_guard lock(state_->mutex);
    state_->targets.clear();
    state_->echoes.clear();
}

void Sandbox::setBuildKind(BuildKind kind) {
    std::lock_guard lock(state_->mutex);
    state_->buildKind = kind;
}

void Sandbox::setBuildSignature(const QByteArray& signature) {
    std::lock_guard lock(state_->mutex);
    state_->buildSignature = signature.toStdString();
}

} // namespace velmora::sandbox
