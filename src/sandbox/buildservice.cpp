// The download server of new builds and of their signatures, with the
// transfer faults an updater must survive.

#include "sandbox/sandboxstate.h"

#include <QByteArray>

#include <algorithm>

namespace velmora::sandbox {

namespace {

// Lets one request override the scripted fault through ?kind=. "truncated" gives Truncated, an
// unknown value such as "foo" gives Good rather than the scripted kind, and no parameter keeps the
// scripted one.
const std::string binaryType = "application/octet-stream";

Sandbox::BuildKind kindOf(const httplib::Request& request, Sandbox::BuildKind scripted) {
    if (!request.has_param("kind")) return scripted;
    const std::string kind = request.get_param_value("kind");
    if (kind == "nolength") return Sandbox::BuildKind::NoLength;
    if (kind == "oversized") return Sandbox::BuildKind::Oversized;
    if (kind == "truncated") return Sandbox::BuildKind::Truncated;
    if (kind == "tampered") return Sandbox::BuildKind::Tampered;
    return Sandbox::BuildKind::Good;
}

// Takes the build by value, so Tampered can alter its own copy and the provider lambdas can own
// theirs after the handler returns.
void serveBuild(std::string build, Sandbox::BuildKind kind, httplib::Response& response) {
    switch (kind) {
    case Sandbox::BuildKind::Good:
        response.set_content(build, binaryType);
        break;
    case Sandbox::BuildKind::NoLength:
        // Chunked answer with no Content-Length, 700 bytes a call. For a 1500-byte build the
        // offsets run 0, 700, 1400; the last call writes 100 bytes and ends the stream. An empty
        // build ends at once with an empty body.
        response.set_chunked_content_provider(binaryType, [build](size_t offset, httplib::DataSink& sink) {
            const size_t length = std::min<size_t>(700, build.size() - offset);
            if (length > 0 && !sink.write(build.data() + offset, length)) return false;
            if (offset + length >= build.size()) sink.done();
            return true;
        });
        break;
    case Sandbox::BuildKind::Oversized: {
        // Content-Length counts the compressed bytes; the client hands on
        // the inflated ones. qCompress puts a 4-byte length before the zlib stream.
        const QByteArray packed = qCompress(QByteArray::fromStdString(build), 9).mid(4);
        response.set_header("Content-Encoding", "deflate");
        response.set_content(packed.toStdString(), binaryType);
        break;
    }
    case Sandbox::BuildKind::Truncated:
        // Announces the full length but writes only the first half and then fails the provider, so
        // a 1000-byte build sends 500 of the 1000 bytes promised.
        response.set_content_provider(build.size(), binaryType,
                                      [build](size_t, size_t, httplib::DataSink& sink) {
                                          sink.write(build.data(), build.size() / 2);
                                          return false; // drops the connection
                                      });
        break;
    case Sandbox::BuildKind::Tampered:
        // Flipping bits of the last byte keeps the length but changes the content, so only the
        // signature check can catch it. An empty build goes out unchanged.
        if (!build.empty()) build.back() = char(build.back() ^ 0x5a);
        response.set_content(build, binaryType);
        break;
    }
}

} // namespace

void addBuildServiceRoutes(SandboxState& state) {
    // The build is copied under the lock and served after the lock is released, so a long transfer
    // never holds the mutex. With no build staged the answer is 404.
    state.server.Get("/soft/vlm.jpg", [&state](const httplib::Request& request, httplib::Response& response) {
        std::string build;
        Sandbox::BuildKind kind;
        {
            std::lock_guard lock(state.mutex);
            if (!state.build) {
                response.status = 404;
                return;
            }
            build = *state.build;
            kind = kindOf(request, state.buildKind);
        }
        serveBuild(std::move(build), kind, response);
    });

    // The signature is always served whole; no fault kind applies to it.
    state.server.Get("/soft/vlm.jpg.sig", [&state](const httplib::Request&, httplib::Response& response) {
        std::lock_guard lock(state.mutex);
        if (!state.buildSignature) {
            response.status = 404;
            return;
        }
        response.set_content(*state.buildSignature, binaryType);
    });
}

} // namespace velmora::sandbox
