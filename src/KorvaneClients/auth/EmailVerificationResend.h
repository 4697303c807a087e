#pragma once

#include <cstdint>

namespace korvane {

// The result of asking for a new verification e-mail; asking never fails, every problem is
// `unavailable`.
struct EmailVerificationResend {
    enum class Kind { sent, rateLimited, alreadyConfirmed, unavailable };

    Kind kind = Kind::unavailable;
    // Seconds until another one may be asked for (`sent`) or to wait (`rateLimited`); 0 otherwise.
    std::int64_t retryAfter = 0;

    static EmailVerificationResend sent(std::int64_t retryAfter) { return {Kind::sent, retryAfter}; }
    static EmailVerificationResend rateLimited(std::int64_t retryAfter) {
        return {Kind::rateLimited, retryAfter};
    }
    static EmailVerificationResend alreadyConfirmed() { return {Kind::alreadyConfirmed, 0}; }
    static EmailVerificationResend unavailable() { return {Kind::unavailable, 0}; }

    bool operator==(const EmailVerificationResend&) const = default;
};

} // namespace korvane
