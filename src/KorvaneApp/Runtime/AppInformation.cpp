#include "KorvaneApp/Runtime/AppInformation.h"

#include "Networking/URLComponents.h"

#include <array>
#include <cstring>
#include <unistd.h>

namespace korvane {

namespace {

// Set by the build for this file alone (see the module's CMakeLists.txt).
constexpr std::string_view builtVersion = KORVANE_APP_VERSION;
constexpr std::string_view builtBuildNumber = KORVANE_APP_BUILD_NUMBER;
constexpr std::string_view webDomain = KORVANE_WEB_DOMAIN;

} // namespace

std::string appVersion() {
    return builtVersion.empty() ? "0.0.0" : std::string(builtVersion);
}

std::string appBuildNumber() {
    return builtBuildNumber.empty() ? "0" : std::string(builtBuildNumber);
}

std::string deviceName() {
    // Host names are at most 64 bytes on Linux; a longer buffer leaves room for the terminator
    // that gethostname omits when it has to cut.
    std::array<char, 256> name{};
    if (::gethostname(name.data(), name.size() - 1) != 0 || name[0] == '\0') {
        return "Linux";
    }
    return std::string(name.data(), ::strnlen(name.data(), name.size()));
}

std::string serviceWebDomain() {
    return std::string(webDomain);
}

bool isTrustedWebURL(std::string_view url, std::string_view webOrigin) {
    auto parts = URLComponents::parse(url);
    if (!parts || parts->scheme != "https" || parts->host.empty()) {
        return false;
    }
    // An origin writes an IPv6 address in brackets; the parsed host has none.
    const bool ipv6 = parts->host.find(':') != std::string::npos;
    std::string origin = "https://" + (ipv6 ? "[" + parts->host + "]" : parts->host);
    if (parts->port && *parts->port != 443) {
        origin += ":" + std::to_string(*parts->port);
    }
    if (origin == webOrigin) {
        return true;
    }
    return !webDomain.empty() && parts->host.ends_with("." + std::string(webDomain));
}

} // namespace korvane
