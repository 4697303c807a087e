#pragma once

#include <string>
#include <string_view>

namespace korvane {

// The text with A–Z turned into a–z and every other byte kept: names, schemes and switch words
// compare this way, whatever the locale (Qt sets one) would make of other letters.
std::string lowercasedASCII(std::string_view text);

} // namespace korvane
