#pragma once

#include <string_view>

namespace korvane {

// Removes tabs and Unicode space separators (not line breaks) at both ends of UTF-8 text.
// A line break at the end therefore stays, which makes values such as "2048\n" unacceptable
// to the strict readers that use this.
std::string_view trimSpacesAndTabs(std::string_view text);

} // namespace korvane
