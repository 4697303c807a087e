#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace korvane {

// An internet date-time (RFC 3339 form of ISO 8601): 2025-03-01T08:15:30.250Z, 2025-03-01T08:15:30Z
// or 2025-03-01T10:15:30+02:00. Read first with fractional seconds, then without; none for any
// other text, a date alone included.
std::optional<std::chrono::system_clock::time_point> parseISO8601Date(std::string_view text);

} // namespace korvane
