#include "KorvaneCore/client/KorvaneEndpoints.h"

#include "KorvaneHome/config/RuntimeConfiguration.h"

namespace korvane {

KorvaneEndpoints::KorvaneEndpoints(std::string api, std::string web, std::optional<std::string> assistant)
    : apiBaseURL(std::move(api))
    , webBaseURL(std::move(web))
    , assistantBaseURL(assistant ? *assistant : webBaseURL) {}

KorvaneEndpoints KorvaneEndpoints::production() {
    // The same hosts as the runtime configuration's built-in production set, so that the
    // client's defaults and a run started with that set never disagree.
    const auto& defaults = RuntimeConfiguration::Defaults::production();
    return KorvaneEndpoints(defaults.apiHost, defaults.webHost);
}

} // namespace korvane
