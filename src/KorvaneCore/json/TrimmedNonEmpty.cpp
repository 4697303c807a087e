/*
 * Copies a text out only when trimming leaves something of it; the overload for a missing text
 * hands a present one to the view's.
 */
#include "KorvaneCore/json/TrimmedNonEmpty.h"

#include "KorvaneHome/text/WhiteSpace.h"

namespace korvane {

std::optional<std::string> trimmedNonEmpty(std::string_view text) {
    std::string_view trimmed = trimWhiteSpaceAndNewlines(text);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    return std::string(trimmed);
}

std::optional<std::string> trimmedNonEmpty(const std::optional<std::string>& text) {
    return text ? trimmedNonEmpty(std::string_view(*text)) : std::nullopt;
}

} // namespace korvane
