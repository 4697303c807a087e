#include "KorvaneCore/KorvaneEndpoints.h"

namespace korvane {

KorvaneEndpoints::KorvaneEndpoints(std::string api, std::string web, std::optional<std::string> assistant)
    : apiBaseURL(std::move(api)), webBaseURL(std::move(web)), assistantBaseURL(assistant ? *assistant : webBaseURL) {}

KorvaneEndpoints KorvaneEndpoints::production() {
    // The host names are settings of the build.
    return KorvaneEndpoints(KORVANE_PRODUCTION_API_BASE, KORVANE_PRODUCTION_WEB_BASE);
}

} // namespace korvane
