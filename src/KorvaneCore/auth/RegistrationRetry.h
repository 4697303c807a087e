#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// When the registration endpoint turns a request away for load (429 or 503): the moment from
// which registering again makes sense. In memory only.
struct RegistrationRetry {
    using Time = std::chrono::system_clock::time_point;

    int statusCode = 0;
    Time retryAt{};

    // From the refusal's status, its Retry-After header text and the current time. Only a plain
    // count of 1 to 86,400 seconds is taken as it stands; anything else waits 60 seconds.
    static RegistrationRetry make(int statusCode, std::optional<std::string_view> retryAfter, Time now);

    // The English wait text at `now`, the remaining seconds rounded up.
    std::string waitMessage(Time now) const;

    bool operator==(const RegistrationRetry&) const = default;
};

} // namespace korvane
