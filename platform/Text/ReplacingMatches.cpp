/*
 * Compiles an ICU regular expression, runs it over the text and gives back the replaced text,
 * converting from UTF-8 to UTF-16 on the way in and back on the way out; a failure at a step gives
 * none.
 */
#include "Text/ReplacingMatches.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <unicode/regex.h>
#include <unicode/stringpiece.h>
#include <unicode/unistr.h>

namespace korvane::Text {

namespace {

icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

} // namespace

std::optional<std::string> replacingMatches(std::string_view text, std::string_view pattern,
                                            std::string_view replacement) {
    constexpr auto longest = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
    if (text.size() > longest || pattern.size() > longest || replacement.size() > longest) {
        return std::nullopt; // beyond the engine's 32-bit positions
    }
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(unicode(pattern), 0, parseError, status));
    if (U_FAILURE(status) || !compiled) {
        return std::nullopt;
    }
    // Kept in a named variable because the matcher refers to this string rather than copying it; a
    // temporary would be gone before the replacement runs.
    icu::UnicodeString input = unicode(text);
    std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(input, status));
    if (U_FAILURE(status) || !matcher) {
        return std::nullopt;
    }
    // Groups in the replacement are resolved only here, so "$2" with a single-group pattern fails
    // at this step, not at compilation.
    icu::UnicodeString result = matcher->replaceAll(unicode(replacement), status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    std::string out;
    result.toUTF8String(out);
    return out;
}

} // namespace korvane::Text
