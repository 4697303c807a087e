#include "Text/Regex.h"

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
    compiled_ = std::make_shared<const Compiled>(Compiled{std::move(compiled)});
}

bool Regex::search(std::string_view text) const {
    const auto input =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(compiled_->pattern->matcher(input, status));
    if (U_FAILURE(status) || !matcher) {
        return false;
    }
    const bool found = matcher->find(0, status);
    return U_SUCCESS(status) && found;
}

} // namespace korvane::Text
