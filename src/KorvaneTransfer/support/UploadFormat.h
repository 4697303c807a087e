#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvane {

// A byte count in steps of 1,024 up to TB: the value in its unit and the unit ("B" to "TB").
// Amounts of 1,024 TB and more stay in TB; amounts below 1,024 (negative ones too) stay in B.
struct UploadByteUnit {
    double value = 0;
    std::size_t index = 0; // 0 is "B", 4 is "TB"
    std::string_view unit;
};
UploadByteUnit uploadByteUnit(std::int64_t bytes);

// A byte count in steps of 1,024 up to TB: "0 B", "1023 B", "1.5 KB", "9.9 KB", "10.0 KB", "10 KB".
// Below 10 of a unit above bytes one decimal is shown, otherwise the nearest whole number.
std::string formatUploadBytes(std::int64_t bytes);

// A number grouped the en_US way, whatever the process's locale: 1234567 gives "1,234,567".
std::string formatGroupedNumber(std::int64_t value);

} // namespace korvane
