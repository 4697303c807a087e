#include "KorvaneCore/json/IdentifierText.h"

#include "Text/Text.h"

#include <algorithm>
#include <string_view>

namespace korvane::IdentifierText {

namespace {

bool isKept(char32_t c) {
    return c == '-' || c == '_' || Text::isLetterMarkOrNumber(c);
}

// Calls `each(scalar, start, length)` for every scalar; false at the first ill-formed sequence.
template <class F> bool forEachScalar(std::string_view text, F each) {
    for (std::size_t i = 0; i < text.size();) {
        Text::DecodedScalar decoded = Text::decodeUTF8(text, i);
        if (!decoded.valid) {
            return false;
        }
        each(decoded.scalar, i, decoded.length);
        i += decoded.length;
    }
    return true;
}

} // namespace

bool isSafeIdentifier(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    bool allKept = true;
    bool wellFormed =
        forEachScalar(text, [&](char32_t c, std::size_t, std::size_t) { allKept = allKept && isKept(c); });
    return wellFormed && allKept;
}

namespace {

bool isUnreservedInURIComponent(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::u32string_view(U"-_.!~*'()").find(c) != std::u32string_view::npos;
}

template <class Kept> std::string encodeExcept(std::string_view text, Kept kept) {
    static const char* hex = "0123456789ABCDEF";
    // Identifiers are mostly plain ASCII that stays as it is: such a text needs no decoding (every
    // merged state encodes the address of each of its items).
    if (std::all_of(text.begin(), text.end(), [&](char c) {
            return static_cast<unsigned char>(c) < 0x80 && kept(static_cast<char32_t>(c));
        })) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size());
    bool wellFormed = forEachScalar(text, [&](char32_t c, std::size_t start, std::size_t length) {
        if (kept(c)) {
            out.append(text.substr(start, length));
            return;
        }
        for (std::size_t k = 0; k < length; ++k) {
            auto byte = static_cast<unsigned char>(text[start + k]);
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
        }
    });
    return wellFormed ? out : std::string(text);
}

} // namespace

std::string percentEncoded(std::string_view text) {
    return encodeExcept(text, isKept);
}

std::string uriComponentEncoded(std::string_view text) {
    return encodeExcept(text, isUnreservedInURIComponent);
}

std::string prefixCharacters(std::string_view text, std::size_t count) {
    return std::string(Text::graphemePrefix(text, count));
}

} // namespace korvane::IdentifierText
