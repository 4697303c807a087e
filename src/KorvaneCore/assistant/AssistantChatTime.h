#pragma once

#include <chrono>

namespace korvane {

// The instant of a chat's time stamp: seconds since 1970-01-01 00:00 UTC as the service sends
// them, fractions kept. A number the clock cannot hold (not finite, or centuries away) is pinned
// to the nearest instant it can, rather than overflowing the conversion.
std::chrono::system_clock::time_point assistantChatTime(double secondsSince1970);

} // namespace korvane
