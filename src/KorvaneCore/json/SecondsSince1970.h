#pragma once

#include <chrono>

namespace korvane {

// The instant of a time stamp the service sends as seconds since 1970-01-01 00:00 UTC (a chat's
// last change, when a memory was written), fractions kept. A number the clock cannot hold (not
// finite, or centuries away) is pinned to the nearest instant it can, rather than overflowing
// the conversion; NaN gives 1970 itself.
std::chrono::system_clock::time_point dateFromSecondsSince1970(double secondsSince1970);

} // namespace korvane
