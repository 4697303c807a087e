#pragma once

#include <string>

namespace korvane {

// The session tokens of one server environment.
struct StoredCredentials {
    std::string token;
    std::string refreshToken;

    bool operator==(const StoredCredentials&) const = default;
};

} // namespace korvane
