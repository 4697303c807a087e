/*
 * Narrows a view of the caller's path down to its extension, so the result points into that path
 * and is valid only as long as its characters.
 */
#include "Text/PathExtension.h"

#include "Text/ASCIICase.h"

namespace korvane::Text {

std::optional<std::string_view> pathExtension(std::string_view path) noexcept {
    while (path.size() > 1 && path.back() == '/') {
        path.remove_suffix(1);
    }
    if (const auto slash = path.rfind('/'); slash != std::string_view::npos) {
        path.remove_prefix(slash + 1);
    }
    const auto dot = path.rfind('.');
    // ".." is named because its last dot is at index 1, which the leading-dot test misses.
    if (dot == std::string_view::npos || dot == 0 || path == "..") {
        return std::nullopt;
    }
    return path.substr(dot + 1);
}

std::string lowercasedPathExtension(std::string_view path) {
    return asciiLowercased(pathExtension(path).value_or(std::string_view()));
}

} // namespace korvane::Text
