#pragma once

#include "Concurrency/Async.h"
#include "KorvaneCore/client/KorvaneClientConfiguration.h"

#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// The one process-wide client configuration; every operation may be called from any thread.
// Readers copy the configuration under a short lock and use the copy after releasing it.
struct KorvaneClient {
    static void configure(KorvaneClientConfiguration configuration);
    static KorvaneClientConfiguration configuration();
    static KorvaneEndpoints endpoints();
    static std::string source();
    static std::string version();

    // True when the URL lies on the API base or, failing that, on the assistant base. The web
    // base is never tested.
    static bool isAllowedURL(std::string_view url, const KorvaneEndpoints& endpoints);
    // The test against one base: same scheme, host and effective port, and a path on the base's path.
    static bool liesOnBase(std::string_view url, std::string_view base);

    // The signed-in user's access token for a URL on the service's own hosts. For an absent URL
    // or one elsewhere, throws CancellationError and reads no token.
    static std::optional<std::string> accessToken(std::optional<std::string_view> url);
    // The same test, then a refreshed token from the recovery (its errors pass unchanged).
    static Async<std::string> refreshedAccessToken(std::optional<std::string> url);

    // Without any URL test.
    static std::optional<std::string> currentAccessToken();
    static Async<std::string> refreshedAccessToken();
};

} // namespace korvane
