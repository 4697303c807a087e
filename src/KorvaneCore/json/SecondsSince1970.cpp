#include "KorvaneCore/json/SecondsSince1970.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace korvane {

std::chrono::system_clock::time_point dateFromSecondsSince1970(double secondsSince1970) {
    using Clock = std::chrono::system_clock;
    if (std::isnan(secondsSince1970)) {
        return Clock::time_point{};
    }
    // Just inside what the clock's 64-bit count of nanoseconds holds (some 292 years either way).
    constexpr double limit = 9.2e9;
    double seconds = std::clamp(secondsSince1970, -limit, limit);
    // Whole seconds and the fraction apart: scaling the whole number to nanoseconds in floating
    // point would round away the fraction's last digits, and two different times could meet.
    double whole = std::floor(seconds);
    auto nanoseconds = std::chrono::nanoseconds(std::llround((seconds - whole) * 1e9));
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(
        std::chrono::seconds(static_cast<std::int64_t>(whole)) + nanoseconds));
}

} // namespace korvane
