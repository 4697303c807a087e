#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// The text without the Unicode white space and line breaks at either end, or none when nothing
// is left. Whatever lies inside the text stays as it is.
std::optional<std::string> trimmedNonEmpty(std::string_view text);
// The same for a text that may be missing: none stays none.
std::optional<std::string> trimmedNonEmpty(const std::optional<std::string>& text);
// Without these, a string or a literal would fit the two above equally well.
inline std::optional<std::string> trimmedNonEmpty(const std::string& text) {
    return trimmedNonEmpty(std::string_view(text));
}
inline std::optional<std::string> trimmedNonEmpty(const char* text) {
    return trimmedNonEmpty(std::string_view(text));
}

} // namespace korvane
