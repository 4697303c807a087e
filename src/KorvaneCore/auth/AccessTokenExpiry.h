#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// Reads the expiry out of an access token (a JSON Web Token's payload; nothing is verified).
struct AccessTokenExpiry {
    using Date = std::chrono::system_clock::time_point;

    static std::optional<Date> expiresAt(std::string_view token);
    // Seconds from now to the expiry, negative when it has passed.
    static std::optional<double> secondsRemaining(std::string_view token, Date now);
};

} // namespace korvane
