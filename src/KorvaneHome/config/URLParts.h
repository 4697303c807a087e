#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// The pieces of a URL that the configuration checks and the endpoint handling look at.
struct URLParts {
    std::string scheme; // lower case
    std::string host;   // lower case; an IPv6 literal in square brackets
    std::optional<std::int64_t> port;
    bool hasUserInfo = false;
    std::string path;
    bool hasQuery = false;
    bool hasFragment = false;

    // An RFC 3986 URL with a scheme, or none. http, https and sftp URLs need a host.
    static std::optional<URLParts> parse(std::string_view text);

    bool operator==(const URLParts&) const = default;
};

} // namespace korvane
