#pragma once

#include <cstdint>

// The eight-bytes-at-a-time test the parser's and the writer's string scans share.
namespace korvane::OrderedJSONStringScan {

// True when one of the eight bytes is a quote, a backslash or a control character. The tests
// report presence exactly (not the position), which is all a skip loop needs.
inline bool wordHasStringStop(std::uint64_t word) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    std::uint64_t quote = word ^ (ones * '"');
    std::uint64_t backslash = word ^ (ones * '\\');
    std::uint64_t found =
        ((quote - ones) & ~quote) | ((backslash - ones) & ~backslash) | ((word - ones * 0x20) & ~word);
    return (found & highs) != 0;
}

} // namespace korvane::OrderedJSONStringScan
