#pragma once

#include <chrono>
#include <string>

namespace korvane::ISO8601Timestamp {

// The timestamp text of state files: UTC with exactly three digits of milliseconds, the
// instant floored to the millisecond (2025-03-04T05:06:07.089Z).
std::string string(std::chrono::system_clock::time_point date);

} // namespace korvane::ISO8601Timestamp
