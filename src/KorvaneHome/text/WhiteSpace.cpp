/*
 * Two white space sets share one trimming routine, which takes the set as a template argument and
 * returns a view into the caller's text.
 */
#include "KorvaneHome/text/WhiteSpace.h"

#include "Text/Text.h"

namespace korvane {

bool isWhiteSpaceOrNewline(char32_t c) noexcept {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

namespace {

template <bool (*isSpace)(char32_t) noexcept> std::string_view trimmed(std::string_view text) noexcept {
    std::size_t start = 0;
    while (start < text.size()) {
        Text::DecodedScalar decoded = Text::decodeUTF8(text, start);
        // A byte sequence that isn't valid UTF-8 counts as text, so it stops the trimming here and
        // is kept by the scan below.
        if (!decoded.valid || !isSpace(decoded.scalar)) {
            break;
        }
        start += decoded.length;
    }
    // Scan forward and remember where the last non-blank scalar ended.
    std::size_t end = start;
    // Blanks inside the text move `at` but not `end`. For " a b ", start is 1 and end goes to 2
    // and then 4, giving "a b". Text of blanks only never enters this loop and gives an empty
    // view.
    for (std::size_t at = start; at < text.size();) {
        Text::DecodedScalar decoded = Text::decodeUTF8(text, at);
        at += decoded.length;
        if (!decoded.valid || !isSpace(decoded.scalar)) {
            end = at;
        }
    }
    return text.substr(start, end - start);
}

} // namespace

std::string_view trimWhiteSpaceAndNewlines(std::string_view text) noexcept {
    return trimmed<isWhiteSpaceOrNewline>(text);
}

bool isECMAScriptWhiteSpace(char32_t c) noexcept {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000 || c == 0xFEFF;
}

std::string_view trimECMAScriptWhiteSpace(std::string_view text) noexcept {
    return trimmed<isECMAScriptWhiteSpace>(text);
}

} // namespace korvane
