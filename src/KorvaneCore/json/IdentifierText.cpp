#include "KorvaneCore/json/IdentifierText.h"

#include <memory>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

namespace korvane::IdentifierText {

namespace {

bool isKept(UChar32 c) {
    if (c == '-' || c == '_')
        return true;
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

// Calls `each(scalar, start, length)` for every scalar; false at the first ill-formed sequence.
template <class F> bool forEachScalar(std::string_view text, F each) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    auto length = static_cast<std::int32_t>(text.size());
    std::int32_t i = 0;
    while (i < length) {
        std::int32_t start = i;
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (c < 0)
            return false;
        each(c, start, i - start);
    }
    return true;
}

} // namespace

bool isSafeIdentifier(std::string_view text) {
    if (text.empty())
        return false;
    bool allKept = true;
    bool wellFormed =
        forEachScalar(text, [&](UChar32 c, std::int32_t, std::int32_t) { allKept = allKept && isKept(c); });
    return wellFormed && allKept;
}

std::string percentEncoded(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    bool wellFormed = forEachScalar(text, [&](UChar32 c, std::int32_t start, std::int32_t length) {
        if (isKept(c)) {
            out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length)));
            return;
        }
        for (std::int32_t k = 0; k < length; ++k) {
            auto byte = static_cast<unsigned char>(text[static_cast<std::size_t>(start + k)]);
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
        }
    });
    return wellFormed ? out : std::string(text);
}

std::string prefixCharacters(std::string_view text, std::size_t count) {
    if (text.size() <= count)
        return std::string(text); // fewer bytes than characters wanted: nothing to cut
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UText, decltype(&utext_close)> utext(
        utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status), &utext_close);
    std::unique_ptr<UBreakIterator, decltype(&ubrk_close)> breaks(
        ubrk_open(UBRK_CHARACTER, nullptr, nullptr, 0, &status), &ubrk_close);
    if (U_FAILURE(status))
        return std::string(text.substr(0, count));
    ubrk_setUText(breaks.get(), utext.get(), &status);
    if (U_FAILURE(status))
        return std::string(text.substr(0, count));
    std::int32_t boundary = ubrk_first(breaks.get());
    for (std::size_t n = 0; n < count; ++n) {
        std::int32_t next = ubrk_next(breaks.get());
        if (next == UBRK_DONE)
            return std::string(text);
        boundary = next;
    }
    // Over UTF-8 text the iterator's positions are byte offsets.
    return std::string(text.substr(0, static_cast<std::size_t>(boundary)));
}

} // namespace korvane::IdentifierText
