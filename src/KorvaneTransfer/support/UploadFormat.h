#pragma once

#include <cstdint>
#include <string>

namespace korvane {

// A byte count in steps of 1,024 up to TB: "0 B", "1023 B", "1.5 KB", "9.9 KB", "10.0 KB", "10 KB".
// Below 10 of a unit above bytes one decimal is shown, otherwise the nearest whole number.
std::string formatUploadBytes(std::int64_t bytes);

// A number grouped the en_US way, whatever the process's locale: 1234567 gives "1,234,567".
std::string formatGroupedNumber(std::int64_t value);

} // namespace korvane
