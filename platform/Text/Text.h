#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Unicode-aware work on UTF-8 text. Every function takes and returns UTF-8; invalid byte
// sequences in the input are read as U+FFFD wherever a function needs to interpret them.
namespace korvane::Text {

// True when every byte is below 0x80.
bool isASCII(std::string_view text) noexcept;

// True when the bytes are well-formed UTF-8: no overlong forms, no encoded surrogates,
// nothing above U+10FFFF, no truncated sequence.
bool isValidUTF8(std::string_view text) noexcept;

// One decoding step. For a well-formed sequence, `scalar` is its value and `length` its byte
// count. For an ill-formed one, `valid` is false, `scalar` is U+FFFD and `length` covers the
// maximal ill-formed subpart (at least one byte), so that a decoder replaces each bad
// sequence by one U+FFFD the way Unicode recommends.
struct DecodedScalar {
    char32_t scalar;
    std::size_t length;
    bool valid;
};

// Decodes the scalar starting at `offset`, which must be inside the text.
DecodedScalar decodeUTF8(std::string_view text, std::size_t offset) noexcept;

// The text with each maximal ill-formed subpart (as `decodeUTF8` reports it) replaced by one
// U+FFFD, and every well-formed sequence kept byte for byte. This is the one repair policy:
// whatever writes or reads text that may hold ill-formed bytes goes through it, so the same
// bytes give the same text everywhere.
std::string repairedUTF8(std::string_view text);

// Appends the UTF-8 form of a scalar value. Surrogates and values above U+10FFFF are
// appended as U+FFFD.
void appendUTF8(char32_t scalar, std::string& out);

// Normalization Form C (composed) and D (decomposed).
std::string nfc(std::string_view text);
std::string nfd(std::string_view text);

// True when the text is well-formed UTF-8 already in Normalization Form C.
bool isNFC(std::string_view text);

// Unicode canonical equivalence: "é" precomposed equals "e" followed by a combining acute.
// Byte-equal texts and pairs of differing ASCII texts are answered without normalizing.
bool canonicallyEqual(std::string_view a, std::string_view b);

// True for letters, marks and numbers of any script (Unicode general categories L, M and N).
bool isLetterMarkOrNumber(char32_t scalar) noexcept;

// True for a scalar that Unicode gives a numeric type: digits of any script, but also fractions,
// Roman numerals and other number characters.
bool isNumeric(char32_t scalar) noexcept;

// The text without its leading and trailing horizontal white space: tabs and the Unicode space
// separators (general category Zs). Line ends are not trimmed.
std::string_view trimmingSpacesAndTabs(std::string_view text);

// C's white space, byte for byte: what `std::isspace` answers true for in the "C" locale.
inline constexpr std::string_view asciiWhiteSpace = " \t\n\v\f\r";

// The text without any of the given ASCII bytes at either end: for formats whose blanks are a
// fixed set of bytes, such as " \t" around a header field's value.
std::string_view trimmingBytes(std::string_view text, std::string_view bytes) noexcept;

// Full Unicode lower-casing (one character may become several) without any language's
// special rules.
std::string lowercased(std::string_view text);
// Full Unicode upper-casing, likewise ("ß" becomes "SS").
std::string uppercased(std::string_view text);

// The text with letter case and character width folded away, without any language's rules and
// in Normalization Form C: full case folding, and the full-width and half-width forms (U+3000 and
// the block U+FF00–U+FFEF) replaced by their ordinary ones, so " ＰＡＲＩＳ" gives " paris".
// Diacritics stay: "Zürich" and "Zurich" give different texts.
std::string foldedCaseAndWidth(std::string_view text);

// True when `text` holds `search` as a substring once both are compared without regard to letter
// case and diacritics and without any language's rules: "CAFE" is found in "Mon Café". An empty
// search is found in every text.
bool containsIgnoringCaseAndDiacritics(std::string_view text, std::string_view search);

// The parts that are not empty, in order, with the separator between them: "65 KB · 1200 × 800"
// from {"65 KB", "", "1200 × 800"} and " · ".
std::string joinedNonEmpty(const std::vector<std::string>& parts, std::string_view separator);

// The text when there is one and it is not empty; none otherwise.
std::optional<std::string> nonEmpty(std::optional<std::string> text);
// True when there is a text and it is not empty.
bool hasText(const std::optional<std::string>& text) noexcept;

// Each word with its first character in title case and the rest lower-cased; a word is any run
// of characters between white space (spaces, tabs, line ends), which stays as it is. So "PRO
// plan" and "pro PLAN" both give "Pro Plan", and "free-tier" gives "Free-tier".
std::string capitalized(std::string_view text);

// The first character and every character after white space upper-cased, every other character
// as it was: "pro plan" gives "Pro Plan", "PRO plan" gives "PRO Plan", "" stays "".
std::string titleCased(std::string_view text);

// The text's first `count` user-perceived characters (extended grapheme clusters), never
// cutting inside one: a base with its combining marks, an emoji sequence joined by U+200D, a
// flag's pair of regional indicators stay whole. The whole text when it has no more than
// `count` of them, so a caller that needs to know whether anything was cut compares sizes.
std::string_view graphemePrefix(std::string_view text, std::size_t count);

// The number of user-perceived characters (extended grapheme clusters) in the text, as
// `graphemePrefix` counts them: an emoji made of several scalars counts as one.
std::size_t graphemeCount(std::string_view text);

} // namespace korvane::Text
