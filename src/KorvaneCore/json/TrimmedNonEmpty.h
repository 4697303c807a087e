#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// The text without the Unicode white space and line breaks at either end, or none when nothing
// is left. Whatever lies inside the text stays as it is.
std::optional<std::string> trimmedNonEmpty(std::string_view text);

} // namespace korvane
