#pragma once

// What the marketplace hosts share: query numbers, the slow
// answer, pictures as JPEG bytes and the pages a test hands over.

#include "sandbox/sandboxstate.h"

#include <chrono>

namespace velmora::sandbox::kit {

// Product ids with a behaviour of their own; ordinary products are 1 to maxProduct.
inline constexpr int emptyProduct = 9000;
inline constexpr int blockedProduct = 9001;
inline constexpr int slowProduct = 9002;
inline constexpr int maxProduct = 1000;

inline int intParam(const httplib::Request& request, const char* name, int fallback) {
    const std::string text = request.get_param_value(name);
    if (text.empty()) return fallback;
    try {
        return std::stoi(text);
    } catch (...) {
        return fallback;
    }
}

inline void sleepUnlessStopping(const SandboxState& state, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(qint64(seconds * 1000));
    while (!state.stopping && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

inline std::string utf8(const QString& text) {
    return text.toUtf8().toStdString();
}

// JPEG bytes for every picture path matching the route pattern.
inline void servePictures(SandboxState& state, Host host, const std::string& routePattern) {
    state.host(host).Get(
        routePattern, [&state](const httplib::Request& request, httplib::Response& response) {
            const std::string& bytes =
                state.pictures[std::hash<std::string>{}(request.path) % state.pictures.size()];
            response.set_content(bytes, "image/jpeg");
        });
}

// Pages handed over by tests (Sandbox::servePage) under /saved/.
inline void serveSavedPages(SandboxState& state, Host host) {
    state.host(host).Get(R"(/saved/(.*))",
                         [&state, host](const httplib::Request& request, httplib::Response& response) {
                             std::lock_guard lock(state.mutex);
                             auto found = state.savedPages.find({int(host), request.path});
                             if (found == state.savedPages.end()) {
                                 response.status = 404;
                                 return;
                             }
                             response.set_content(found->second.first, found->second.second);
                         });
}

// The first and last product of list page pageNo (from 1) of a list holding
// products first..last, per to a page.
struct PageSpan {
    int from;
    int to;
    bool more;
};
inline PageSpan pageSpan(int first, int last, int pageNo, int per) {
    const int from = first + (std::max(1, pageNo) - 1) * per;
    const int to = std::min(last, from + per - 1);
    return {from, to, to < last};
}

} // namespace velmora::sandbox::kit
