/*
 * Reads typed text as a position in one pass: it is cut into pieces at separators, each piece must
 * read wholly as a number, and the ranges are checked last. One bad piece rejects the whole text;
 * nothing is clamped or skipped.
 */
#include "KorvaneApp/Camera/CameraLocation.h"

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace korvane {

namespace {

bool isSeparator(char c) {
    return c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A decimal floating-point number, optionally signed, and nothing else; never a C-locale read.
std::optional<double> finiteNumber(std::string_view piece) {
    // `from_chars` takes a leading minus but no plus, so the plus is dropped here. Without the
    // inner check "+-5" would then read as -5.
    if (!piece.empty() && piece.front() == '+') {
        piece.remove_prefix(1);
        if (!piece.empty() && piece.front() == '-') {
            return std::nullopt;
        }
    }
    double value = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // "48.1N" stops before the N, so `end` falls short; "inf" and "nan" do parse and are turned
    // away by `isfinite`.
    if (error != std::errc() || end != piece.data() + piece.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<CameraLocation> CameraLocation::parse(std::string_view text) {
    std::vector<double> numbers;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && isSeparator(text[at])) {
            ++at;
        }
        const std::size_t start = at;
        while (at < text.size() && !isSeparator(text[at])) {
            ++at;
        }
        // Separators at the end of the text leave an empty piece, which is no error.
        if (at == start) {
            continue;
        }
        const auto number = finiteNumber(text.substr(start, at - start));
        // A fourth number fails at once, so "48,1 11,5" with decimal commas is refused.
        if (!number || numbers.size() == 3) {
            return std::nullopt;
        }
        numbers.push_back(*number);
    }
    if (numbers.size() < 2) {
        return std::nullopt;
    }
    CameraLocation location{numbers[0], numbers[1], std::nullopt};
    if (std::fabs(location.latitude) > 90 || std::fabs(location.longitude) > 180) {
        return std::nullopt;
    }
    if (numbers.size() == 3) {
        if (numbers[2] < -10'000 || numbers[2] > 100'000) {
            return std::nullopt;
        }
        location.altitude = numbers[2];
    }
    return location;
}

} // namespace korvane
