#pragma once

#include <optional>
#include <string>

namespace korvane {

// The service's three bases. Derived addresses are plain concatenation: no slash is added or removed.
struct KorvaneEndpoints {
    std::string apiBaseURL;
    std::string webBaseURL;
    std::string assistantBaseURL;

    KorvaneEndpoints() = default;
    // An absent assistant base takes the web base.
    KorvaneEndpoints(std::string apiBaseURL, std::string webBaseURL,
                     std::optional<std::string> assistantBaseURL = std::nullopt);

    static KorvaneEndpoints production();

    std::string graphQLURL() const { return apiBaseURL + "/api/v2/graphql"; }
    std::string authBaseURL() const { return apiBaseURL + "/api/v1/auth"; }
    std::string assistantURL() const { return assistantBaseURL + "/api/assistant"; }

    bool operator==(const KorvaneEndpoints&) const = default;
};

} // namespace korvane
