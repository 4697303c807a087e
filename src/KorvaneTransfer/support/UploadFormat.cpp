#include "KorvaneTransfer/support/UploadFormat.h"

#include "Text/NumberText.h"

#include <array>
#include <cmath>
#include <string_view>

namespace korvane {

std::string formatUploadBytes(std::int64_t bytes) {
    static constexpr std::array<std::string_view, 5> units{"B", "KB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes);
    std::size_t unit = 0;
    while (value >= 1024 && unit + 1 < units.size()) {
        value /= 1024;
        ++unit;
    }
    std::string number;
    if (unit > 0 && value < 10) {
        number = Text::fixedDecimal(value, 1);
    } else {
        // The nearest whole number, halves away from zero.
        number = Text::groupedInteger(std::llround(value), "");
    }
    return number + " " + std::string(units[unit]);
}

std::string formatGroupedNumber(std::int64_t value) {
    return Text::groupedInteger(value, ",");
}

} // namespace korvane
