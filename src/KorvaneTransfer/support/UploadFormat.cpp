#include "KorvaneTransfer/support/UploadFormat.h"

#include "Text/NumberText.h"

#include <array>
#include <cmath>
#include <string_view>

namespace korvane {

UploadByteUnit uploadByteUnit(std::int64_t bytes) {
    static constexpr std::array<std::string_view, 5> units{"B", "KB", "MB", "GB", "TB"};
    // Dividing step by step rather than taking a logarithm keeps exact powers of 1,024 in their
    // own unit (log(1024^3) / log(1024) lands a hair below 3).
    double value = static_cast<double>(bytes);
    std::size_t unit = 0;
    while (value >= 1024 && unit + 1 < units.size()) {
        value /= 1024;
        ++unit;
    }
    return {value, unit, units[unit]};
}

std::string formatUploadBytes(std::int64_t bytes) {
    const UploadByteUnit split = uploadByteUnit(bytes);
    std::string number;
    if (split.index > 0 && split.value < 10) {
        number = Text::fixedDecimal(split.value, 1);
    } else {
        // The nearest whole number, halves away from zero.
        number = Text::groupedInteger(std::llround(split.value), "");
    }
    return number + " " + std::string(split.unit);
}

std::string formatGroupedNumber(std::int64_t value) {
    return Text::groupedInteger(value, ",");
}

} // namespace korvane
