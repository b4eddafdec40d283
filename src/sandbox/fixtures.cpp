// Pages with the behaviours a client must survive: slow and empty answers, a
// missing page, pages in GBK and UTF-8 with and without a declared charset, a
// redirect, a large file, a cookie, and an echo of what was sent.

#include "sandbox/sandboxstate.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <optional>
#include <type_traits>

namespace velmora::sandbox {

namespace {

// "<html><head><title>中文页面</title></head><body>价格：12.50元 淘宝网</body></html>"
const std::string gbkPage = "<html><head><title>\xd6\xd0\xce\xc4\xd2\xb3\xc3\xe6</title></head><body>"
                            "\xbc\xdb\xb8\xf1\xa3\xba"
                            "12.50\xd4\xaa \xcc\xd4\xb1\xa6\xcd\xf8</body></html>";
const std::string gbkMetaPage =
    "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">"
    "<title>\xd6\xd0\xce\xc4\xd2\xb3\xc3\xe6</title></head><body>"
    "\xbc\xdb\xb8\xf1\xa3\xba"
    "12.50\xd4\xaa \xcc\xd4\xb1\xa6\xcd\xf8</body></html>";
const std::string utf8Page =
    "<html><head><title>中文页面</title></head><body>价格：12.50元 淘宝网</body></html>";

// Limits of the parameters: a slow answer of ten minutes and a large file of
// a gibibyte are more than any client test waits for or reads.
constexpr double longestSlowSeconds = 600;
constexpr unsigned long long largestFileBytes = 1ULL << 30;
// The echo page keeps only the latest requests, and of each body its start.
constexpr qsizetype echoRecordLimit = 100;
constexpr qsizetype echoBodyLimit = 1024 * 1024;

// The query parameter as a number from 0 to largest; absent gives fallback,
// anything else (a sign, "nan", trailing text, too large) nothing.
template <typename Number>
std::optional<Number> numberParameter(const httplib::Request& request, const char* name, Number fallback,
                                      Number largest) {
    if (!request.has_param(name)) return fallback;
    const std::string text = request.get_param_value(name);
    Number number{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    if constexpr (std::is_floating_point_v<Number>) {
        if (!std::isfinite(number)) return std::nullopt;
    }
    if (number < Number(0) || number > largest) return std::nullopt;
    return number;
}

void badRequest(httplib::Response& response, const char* parameter) {
    response.status = 400;
    response.set_content(std::string("bad parameter: ") + parameter, "text/plain; charset=utf-8");
}

// Sleeps in short steps so that stopping the server is not held up.
void sleepUnlessStopping(const SandboxState& state, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(qint64(seconds * 1000));
    while (!state.stopping && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

void page(httplib::Server& server, const char* path, const std::string& body, const char* contentType) {
    server.Get(path, [&body, contentType](const httplib::Request&, httplib::Response& response) {
        response.set_content(body, contentType);
    });
}

} // namespace

void addFixtureRoutes(SandboxState& state) {
    httplib::Server& server = state.server;

    // The headers come only after ?seconds= (default 10, at most 600).
    const auto slow = [&state](const httplib::Request& request, httplib::Response& response) {
        const auto seconds = numberParameter(request, "seconds", 10.0, longestSlowSeconds);
        if (!seconds) return badRequest(response, "seconds");
        sleepUnlessStopping(state, *seconds);
        response.set_content("slow answer", "text/plain; charset=utf-8");
    };
    server.Get("/fixtures/slow", slow);
    server.Post("/fixtures/slow", slow);

    // The text of ?body=, for answers scripted around empty ones.
    server.Get("/fixtures/text", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content(request.get_param_value("body"), "text/plain; charset=utf-8");
    });

    server.Get("/fixtures/missing", [](const httplib::Request&, httplib::Response& response) {
        response.status = 404;
        response.set_content("<html><body>404 Not Found</body></html>", "text/html");
    });

    page(server, "/fixtures/gbk-header", gbkPage, "text/html; charset=GBK");
    page(server, "/fixtures/gbk-meta", gbkMetaPage, "text/html");
    page(server, "/fixtures/utf8-header", utf8Page, "text/html; charset=utf-8");
    page(server, "/fixtures/utf8-plain", utf8Page, "text/html");

    server.Get("/fixtures/redirect", [](const httplib::Request&, httplib::Response& response) {
        response.set_redirect("/fixtures/utf8-header");
    });

    // ?bytes= bytes of "x" (default 64 MiB and one byte, at most 1 GiB), streamed.
    server.Get("/fixtures/large", [](const httplib::Request& request, httplib::Response& response) {
        const auto bytes = numberParameter(request, "bytes", 64ULL * 1024 * 1024 + 1, largestFileBytes);
        if (!bytes) return badRequest(response, "bytes");
        // A provider of no length is never asked for data and the answer never ends.
        if (*bytes == 0) return response.set_content(std::string(), "application/octet-stream");
        response.set_content_provider(size_t(*bytes), "application/octet-stream",
                                      [](size_t offset, size_t length, httplib::DataSink& sink) {
                                          static const std::string chunk(64 * 1024, 'x');
                                          (void)offset;
                                          return sink.write(chunk.data(), std::min(length, chunk.size()));
                                      });
    });

    // Sets the cookie ?name= to ?value= for the whole host.
    server.Get("/fixtures/cookie", [](const httplib::Request& request, httplib::Response& response) {
        response.set_header("Set-Cookie", request.get_param_value("name") + "=" +
                                              request.get_param_value("value") + "; Path=/");
        response.set_content("cookie set", "text/plain; charset=utf-8");
    });

    // Any file name: the bytes "file:" and the path.
    server.Get(R"(/fixtures/files/(.*))", [](const httplib::Request& request, httplib::Response& response) {
        response.set_content("file:" + request.path, "application/octet-stream");
    });

    // Answers the request's method, target, headers and body as text, and
    // keeps the request, byte for byte, for tests in the same process (the
    // latest requests, each body up to its limit).
    const auto echo = [&state](const httplib::Request& request, httplib::Response& response,
                               const std::string& body) {
        RecordedRequest record = recordOf(request, body);
        record.body.truncate(echoBodyLimit);
        {
            std::lock_guard lock(state.mutex);
            state.echoes.append(record);
            if (state.echoes.size() > echoRecordLimit)
                state.echoes.remove(0, state.echoes.size() - echoRecordLimit);
        }
        std::string text = request.method + " " + request.target + "\r\n";
        for (const auto& [key, value] : record.headers)
            text += key.toStdString() + ": " + value.toStdString() + "\r\n";
        text += "\r\n" + body;
        response.set_content(text, "text/plain; charset=utf-8");
    };
    state.rawBodyPaths.insert("/fixtures/echo");
    server.Get("/fixtures/echo", [echo](const httplib::Request& request, httplib::Response& response) {
        echo(request, response, std::string());
    });
    server.Post("/fixtures/echo", [echo](const httplib::Request& request, httplib::Response& response,
                                         const httplib::ContentReader& reader) {
        // Read raw, so that multipart bodies arrive as sent.
        std::string body;
        reader([&body](const char* data, size_t length) {
            body.append(data, length);
            return true;
        });
        echo(request, response, body);
    });
}

} // namespace velmora::sandbox
