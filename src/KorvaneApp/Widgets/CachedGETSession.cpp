/*
 * Builds a new URLSession from the struct's settings on each call, with a URLCache of its own over
 * `directory`.
 */
#include "KorvaneApp/Widgets/CachedGETSession.h"

#include "KorvaneApp/Runtime/AppInformation.h"
#include "Networking/URLCache.h"
#include "Networking/URLSession.h"

namespace korvane {

std::shared_ptr<URLSession> CachedGETSession::make() const {
    URLSession::Configuration c;
    c.cache = std::make_shared<URLCache>(memoryCapacity, diskCapacity, directory);
    // A custom agent replaces the whole default string; the application's version is not appended
    // to it.
    c.additionalHeaders.set("User-Agent", userAgent.empty() ? "korvane-desktop/" + appVersion() : userAgent);
    c.timeout = std::chrono::seconds(60);
    c.maxConnectionsPerHost = 6;
    if (maximumAnswerSize) {
        c.maximumBodySize = *maximumAnswerSize;
    }
    return std::make_shared<URLSession>(std::move(c));
}

} // namespace korvane
