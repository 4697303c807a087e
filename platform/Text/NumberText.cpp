#include "Text/NumberText.h"

#include <array>
#include <charconv>
#include <cmath>

namespace korvane::Text {

namespace {

// Halves go up: the floor, plus one when the remaining fraction is a half or more.
double nearestHalfUp(double value) {
    const double floor = std::floor(value);
    return value - floor >= 0.5 ? floor + 1 : floor;
}

// One decimal. "%.1f" meets an exact tie only where four times the value is a whole odd number;
// there it would round to the even neighbour, and sizes round up instead (1.25 gives 1.3).
std::string oneDecimalHalfUp(double value) {
    const double fourfold = value * 4;
    if (value >= 0 && fourfold == std::floor(fourfold) && std::fmod(fourfold, 2) != 0) {
        const auto tenths = static_cast<std::int64_t>(nearestHalfUp(value * 10));
        return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
    }
    return fixedDecimal(value, 1);
}

} // namespace

std::string groupedInteger(std::int64_t value, std::string_view separator) {
    char digits[24];
    // Through the unsigned magnitude, so that the most negative value has digits too.
    const std::uint64_t magnitude =
        value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    const auto end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
    const std::size_t count = static_cast<std::size_t>(end - digits);
    std::string text;
    text.reserve(count + count / 3 * separator.size() + 1);
    if (value < 0) {
        text += '-';
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0 && (count - i) % 3 == 0) {
            text += separator;
        }
        text += digits[i];
    }
    return text;
}

std::string fixedDecimal(double value, int decimals) {
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-inf" : "inf";
    }
    // 309 integer digits at most, a sign, a point and the decimals asked for.
    std::string text(320 + static_cast<std::size_t>(decimals < 0 ? 0 : decimals), '\0');
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed,
                                      decimals < 0 ? 0 : decimals);
    text.resize(static_cast<std::size_t>(result.ptr - text.data()));
    return text;
}

std::string byteCount(double bytes) {
    static constexpr std::array<const char*, 4> units{"KB", "MB", "GB", "TB"};
    if (!std::isfinite(bytes) || bytes < 0) {
        bytes = 0;
    }
    if (bytes < 1000) {
        return fixedDecimal(nearestHalfUp(bytes), 0) + " B";
    }
    double value = bytes / 1000;
    std::size_t unit = 0;
    while (value >= 999.5 && unit + 1 < units.size()) {
        value /= 1000;
        ++unit;
    }
    // Written through the double, so that counts beyond what an integer holds stay whole digits.
    return (value >= 100 ? fixedDecimal(nearestHalfUp(value), 0) : oneDecimalHalfUp(value)) + " " +
           units[unit];
}

} // namespace korvane::Text
