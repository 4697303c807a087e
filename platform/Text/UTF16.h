#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Measuring and cutting UTF-8 text by UTF-16 code units, the way text fields and the regular
// expression engine count. An ill-formed UTF-8 sequence counts as one unit, the U+FFFD that
// reading it gives (Text.h's repair policy).
namespace korvane::Text {

// The number of UTF-16 code units the text takes: one per scalar below U+10000, two above.
std::size_t utf16Length(std::string_view text) noexcept;

// The code units [offset, offset + length) of the text, clamped to its end, back as UTF-8. A
// surrogate pair cut by either end of the range leaves its half inside the range as U+FFFD, so
// the result is always well-formed and takes exactly the units asked for.
std::string utf16Slice(std::string_view text, std::size_t offset, std::size_t length);

} // namespace korvane::Text
