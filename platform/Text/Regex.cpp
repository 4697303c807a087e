/*
 * Compiles a pattern once through ICU and runs searches and replacements against it. The
 * constructor either stores a compiled pattern or throws, which is why the matching methods use it
 * without a null check. Each call converts its text to UTF-16 and makes its own matcher, so calls
 * share only immutable state. Errors while matching are not thrown: they come back as false or as
 * no value.
 */
#include "Text/Regex.h"

#include <cstdint>
#include <limits>
#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unicode/utypes.h>

namespace korvane::Text {

// ICU's compiled pattern is immutable and may hand out matchers on many threads at once; each
// search makes its own matcher, which is what must not be shared.
struct Regex::Compiled {
    std::unique_ptr<icu::RegexPattern> pattern;
};

Regex::Regex(std::string_view pattern)
    : Regex(pattern, Options{}) {}

Regex::Regex(std::string_view pattern, Options options)
    : pattern_(pattern) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    const auto source = icu::UnicodeString::fromUTF8(
        icu::StringPiece(pattern.data(), static_cast<std::int32_t>(pattern.size())));
    const std::uint32_t flags = options.caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0;
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(source, flags, where, status));
    if (U_FAILURE(status) || !compiled) {
        throw PatternError("The regular expression \"" + pattern_ +
                           "\" does not compile: " + u_errorName(status));
    }
    // Copies of a Regex share this one compiled pattern, so copying does not compile again.
    compiled_ = std::make_shared<const Compiled>(Compiled{std::move(compiled)});
}

bool Regex::search(std::string_view text) const {
    // Kept in a named variable because the matcher refers to this string instead of copying it; a
    // temporary would be gone before find reads it.
    const auto input =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(compiled_->pattern->matcher(input, status));
    if (U_FAILURE(status) || !matcher) {
        return false;
    }
    const bool found = matcher->find(0, status);
    // An engine error, such as its backtracking stack running out, reads as no match, and the
    // caller cannot tell the two apart.
    return U_SUCCESS(status) && found;
}

std::optional<std::string> Regex::replacingMatches(std::string_view text,
                                                   std::string_view replacement) const {
    constexpr auto longest = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
    // Checking bytes is enough: UTF-8 never turns into more UTF-16 units than it had bytes, so the
    // converted lengths fit 32 bits too.
    if (text.size() > longest || replacement.size() > longest) {
        return std::nullopt; // beyond the engine's 32-bit positions
    }
    const auto input =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    const auto with = icu::UnicodeString::fromUTF8(
        icu::StringPiece(replacement.data(), static_cast<std::int32_t>(replacement.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(compiled_->pattern->matcher(input, status));
    if (U_FAILURE(status) || !matcher) {
        return std::nullopt;
    }
    // ICU interprets "$" and "\" in the replacement here, so literal text containing them must be
    // escaped by the caller.
    const icu::UnicodeString result = matcher->replaceAll(with, status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    std::string out;
    result.toUTF8String(out);
    return out;
}

} // namespace korvane::Text
