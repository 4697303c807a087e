/*
 * Applies the header's single-character case change to whole texts, building a new string or
 * comparing two texts pair by pair without a copy.
 */
#include "Text/ASCIICase.h"

namespace korvane::Text {

std::string asciiLowercased(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        c = asciiLowercased(c);
    }
    return result;
}

std::string asciiUppercased(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        c = asciiUppercased(c);
    }
    return result;
}

bool asciiCaseInsensitiveEqual(std::string_view a, std::string_view b) noexcept {
    // Changing ASCII case never changes a text's length, so unequal sizes settle it, and b[i]
    // stays in range below.
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLowercased(a[i]) != asciiLowercased(b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace korvane::Text
