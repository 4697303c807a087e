#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// The parts of an absolute URL, parsed the way the transport will read it (so that checks made on
// a URL agree with where the request actually goes).
struct URLComponents {
    std::string scheme;                // lower case
    std::string host;                  // lower case, without brackets for IPv6
    std::optional<std::uint16_t> port; // only when the URL names one
    std::string path;                  // "/" when the URL has none
    std::optional<std::string> query;
    // The user information before the host, as written (still percent-encoded); empty when none.
    std::string user;
    std::string password;

    static std::optional<URLComponents> parse(std::string_view url);
    // The reference resolved against the base (a path beginning with "/" replaces the base's path,
    // a relative one is merged with it, a complete URL stands on its own); none when either does
    // not parse.
    static std::optional<std::string> resolve(std::string_view base, std::string_view reference);
};

} // namespace korvane
