/*
 * Turns a server's retry header into a fixed point in time, then words the remaining wait for the
 * user. A header that cannot be used gives the default wait.
 */
#include "KorvaneCore/auth/RegistrationRetry.h"

#include "KorvaneHome/text/WhiteSpace.h"

#include <charconv>
#include <cstdint>

namespace korvane {

namespace {

constexpr std::int64_t defaultWaitSeconds = 60;
constexpr std::int64_t longestWaitSeconds = 86'400;

std::int64_t waitSeconds(std::optional<std::string_view> header) {
    std::string_view text = trimWhiteSpaceAndNewlines(header.value_or(std::string_view{}));
    if (text.empty()) {
        return defaultWaitSeconds;
    }
    // Only digits pass, so "-5", "1.5" or an HTTP date gives 60 seconds.
    for (char c : text) {
        if (c < '0' || c > '9') {
            return defaultWaitSeconds;
        }
    }
    std::int64_t seconds = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (error != std::errc() || end != text.data() + text.size()) {
        return defaultWaitSeconds;
    }
    // Values out of range are replaced, not clamped: 0 and 86401 both become 60, while 86400 is
    // kept.
    if (seconds < 1 || seconds > longestWaitSeconds) {
        return defaultWaitSeconds;
    }
    return seconds;
}

} // namespace

RegistrationRetry RegistrationRetry::make(int statusCode, std::optional<std::string_view> retryAfter,
                                          Time now) {
    // Storing the end time lets waitMessage count down against whatever later time it is given.
    return {statusCode, now + std::chrono::seconds(waitSeconds(retryAfter))};
}

std::string RegistrationRetry::waitMessage(Time now) const {
    using namespace std::chrono;
    // Rounded up to whole seconds: 0.2 seconds left still reads as 1.
    auto seconds = ceil<std::chrono::seconds>(retryAt - now).count();
    // The rounded count is 0 at retryAt itself and negative from a full second past it.
    if (seconds < 1) {
        return "You can try registering again now.";
    }
    std::string count = std::to_string(seconds);
    if (statusCode == 429) {
        return "Too many registration attempts. Try again in " + count + " seconds.";
    }
    return "Registration is temporarily unavailable. Try again in " + count + " seconds.";
}

} // namespace korvane
