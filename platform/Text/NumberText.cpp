/*
 * Turns numbers into text by fixed rules, with std::to_chars producing the digits for grouped
 * integers and fixed decimals. fixedDecimal is the base for doubles: the trimmed form shortens its
 * text, and oneDecimalHalfUp uses it for everything but exact ties.
 */
#include "Text/NumberText.h"

#include <charconv>
#include <cmath>

namespace korvane::Text {

std::string groupedInteger(std::int64_t value, std::string_view separator) {
    // Room enough for the 20 digits of the largest unsigned 64-bit value; the sign goes into the
    // text separately.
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
        // A separator goes wherever the digits left are a multiple of three: with 7 digits, before
        // index 1 and index 4.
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

std::string fixedDecimalTrimmed(double value, int decimals) {
    std::string text = fixedDecimal(value, decimals);
    // Without this test, a whole number such as "100" would lose its own zeros and read "1".
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') {
            text.pop_back();
        }
        if (text.back() == '.') {
            text.pop_back();
        }
    }
    return text;
}

double roundHalfUp(double value) {
    const double floor = std::floor(value);
    // Tests the fraction instead of flooring value + 0.5, a sum that can itself round up:
    // 0.49999999999999994 stays 0 here but would become 1 that way.
    return value - floor >= 0.5 ? floor + 1 : floor;
}

std::string oneDecimalHalfUp(double value) {
    const double fourfold = value * 4;
    if (value >= 0 && std::isfinite(fourfold) && fourfold == std::floor(fourfold) &&
        std::fmod(fourfold, 2) != 0) {
        // For 1.25, fourfold is 5 and 12.5 rounds to 13 tenths, giving "1.3". An odd fourfold is
        // below 2^53, so the tenths fit the integer.
        const auto tenths = static_cast<std::int64_t>(roundHalfUp(value * 10));
        return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
    }
    return fixedDecimal(value, 1);
}

} // namespace korvane::Text
