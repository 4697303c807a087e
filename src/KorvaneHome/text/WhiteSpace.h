#pragma once

#include <string_view>

namespace korvane {

// Unicode white space, line breaks included (U+0009–U+000D, U+0020, U+0085, U+00A0, U+1680,
// U+2000–U+200A, U+2028, U+2029, U+202F, U+205F, U+3000).
bool isWhiteSpaceOrNewline(char32_t scalar) noexcept;

// The text without white space and line breaks at either end.
std::string_view trimWhiteSpaceAndNewlines(std::string_view text) noexcept;

// The white space of ECMAScript's String.prototype.trim, which the command-line tool trims the
// shared files' lines and settings with: the set above without U+0085 and with U+FEFF.
bool isECMAScriptWhiteSpace(char32_t scalar) noexcept;
std::string_view trimECMAScriptWhiteSpace(std::string_view text) noexcept;

} // namespace korvane
