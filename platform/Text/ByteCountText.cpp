#include "Text/ByteCountText.h"

#include "Text/Locale.h"
#include "Text/NumberText.h"

#include <array>
#include <cmath>
#include <string_view>

namespace korvane::Text {

namespace {

constexpr std::array<std::string_view, 5> binaryUnits{"B", "KB", "MB", "GB", "TB"};

// A count in steps of 1,024 up to TB: the value in its unit and the unit's index (0 is "B").
// Dividing step by step rather than taking a logarithm keeps exact powers of 1,024 in their own
// unit (log(1024^3) / log(1024) can land a hair below 3); each step is exact, 1,024 being a power
// of two. Counts below 1,024, negative ones too, stay in bytes.
struct BinaryUnit {
    double value = 0;
    std::size_t index = 0;
};

BinaryUnit binaryUnit(double bytes) {
    BinaryUnit split{bytes, 0};
    while (split.value >= 1024 && split.index + 1 < binaryUnits.size()) {
        split.value /= 1024;
        ++split.index;
    }
    return split;
}

std::string withUnit(std::string number, std::size_t index) {
    number += ' ';
    number += binaryUnits[index];
    return number;
}

// The desktop's own byte count: below one unit in bytes, then in units of `base` with the
// decimals each unit carries, a zero tail dropped; a value that rounds to a whole `base` is
// written in the next unit instead.
std::string desktopByteCount(std::int64_t bytes, double base, const std::array<int, 5>& decimals) {
    static constexpr std::array<std::string_view, 5> units{"KB", "MB", "GB", "TB", "PB"};
    if (bytes == 1) {
        return "1 byte";
    }
    if (static_cast<double>(bytes) < base) {
        return std::to_string(bytes) + " bytes";
    }
    double value = static_cast<double>(bytes) / base;
    std::size_t unit = 0;
    while (unit + 1 < units.size()) {
        const double scale = std::pow(10.0, decimals[unit]);
        if (std::round(value * scale) / scale < base) {
            break;
        }
        value /= base;
        ++unit;
    }
    return fixedDecimalTrimmed(value, decimals[unit]) + " " + std::string(units[unit]);
}

} // namespace

std::string decimalByteCount(double bytes) {
    static constexpr std::array<const char*, 4> units{"KB", "MB", "GB", "TB"};
    if (!std::isfinite(bytes) || bytes < 0) {
        bytes = 0;
    }
    if (bytes < 1000) {
        return fixedDecimal(roundHalfUp(bytes), 0) + " B";
    }
    double value = bytes / 1000;
    std::size_t unit = 0;
    while (value >= 999.5 && unit + 1 < units.size()) {
        value /= 1000;
        ++unit;
    }
    // Written through the double, so that counts beyond what an integer holds stay whole digits.
    return (value >= 100 ? fixedDecimal(roundHalfUp(value), 0) : oneDecimalHalfUp(value)) + " " + units[unit];
}

std::string binaryByteCount(std::int64_t bytes) {
    const BinaryUnit split = binaryUnit(static_cast<double>(bytes));
    if (split.index > 0 && split.value < 10) {
        return withUnit(fixedDecimal(split.value, 1), split.index);
    }
    // The nearest whole number, halves away from zero; at most 2^63 / 1024^4 in TB, so it fits.
    return withUnit(groupedInteger(std::llround(split.value), ""), split.index);
}

std::string compactByteCount(std::int64_t bytes) {
    if (bytes < 1) {
        return "0 B";
    }
    const BinaryUnit split = binaryUnit(static_cast<double>(bytes));
    // printf's rounding on purpose: "%.0f" and "%.1f", ties to the even neighbour.
    return withUnit(fixedDecimal(split.value, split.value >= 10 || split.index == 0 ? 0 : 1), split.index);
}

std::string fixedByteCount(std::int64_t bytes) {
    if (bytes < 1) {
        return "0 B";
    }
    const BinaryUnit split = binaryUnit(static_cast<double>(bytes));
    return withUnit(fixedDecimal(split.value, split.index == 0 ? 0 : 1), split.index);
}

std::string localeByteCount(double bytes, const Locale& locale) {
    if (!std::isfinite(bytes) || bytes <= 0) {
        return "0 B";
    }
    const BinaryUnit split = binaryUnit(bytes);
    // A decimal only for counts of a kilobyte and more: a fraction of a byte rounds to whole bytes.
    return withUnit(locale.decimal(split.value, bytes >= 1024 ? 1 : 0), split.index);
}

std::string fileByteCount(std::int64_t bytes) {
    if (bytes < 0) {
        bytes = 0;
    }
    if (bytes == 0) {
        return "0 bytes";
    }
    return desktopByteCount(bytes, 1000, {0, 1, 2, 2, 2});
}

std::string memoryByteCount(std::int64_t bytes) {
    if (bytes <= 0) {
        return "Zero KB";
    }
    return desktopByteCount(bytes, 1024, {1, 1, 2, 2, 2});
}

std::string thresholdByteCount(double bytes) {
    if (!std::isfinite(bytes) || bytes <= 0) {
        return "0 KB";
    }
    if (bytes < 1000) {
        return fixedDecimal(std::round(bytes), 0) + " bytes";
    }
    struct Row {
        const char* unit;
        double threshold;
        int decimals;
    };
    static constexpr std::array<Row, 4> rows{
        {{"TB", 1e12, 2}, {"GB", 1e9, 2}, {"MB", 1e6, 1}, {"KB", 1e3, 0}}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (bytes < rows[i].threshold) {
            continue;
        }
        const std::string number = fixedDecimalTrimmed(bytes / rows[i].threshold, rows[i].decimals);
        // 999,999 bytes round to 1000 KB, which reads better as the next unit.
        if (i > 0 && number == "1000") {
            return std::string("1 ") + rows[i - 1].unit;
        }
        return number + " " + rows[i].unit;
    }
    return "0 KB";
}

} // namespace korvane::Text
