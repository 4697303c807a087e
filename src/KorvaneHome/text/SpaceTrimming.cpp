/*
 * Decodes UTF-8 by hand at both ends of a text and narrows the view past blanks, without copying.
 * Malformed bytes count as text and end the trimming.
 */
#include "KorvaneHome/text/SpaceTrimming.h"

#include <cstddef>

namespace korvane {

namespace {

bool isSpaceOrTab(char32_t c) {
    switch (c) {
    case U'\t':
    case U' ':
    case 0x00A0:
    case 0x1680:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

// Length of the space or tab that starts at `at`, or 0.
std::size_t spaceAt(std::string_view text, std::size_t at) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    if (lead < 0x80)
        return isSpaceOrTab(lead) ? 1 : 0;
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || at + length > text.size())
        return 0;
    // Keeps the payload bits of the lead byte. For U+3000 (E3 80 80) the mask is 0x0F, so c goes
    // from 3 to 0xC0 to 0x3000.
    char32_t c = lead & (0xFF >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (byte(at + i) & 0x3F);
    }
    return isSpaceOrTab(c) ? length : 0;
}

// Length of the space or tab that ends just before `end`, or 0.
std::size_t spaceBefore(std::string_view text, std::size_t end) {
    std::size_t start = end;
    // Steps back over continuation bytes to a possible lead byte, at most four bytes in all, the
    // longest UTF-8 sequence.
    while (start > 0 && end - start < 4) {
        --start;
        if ((static_cast<unsigned char>(text[start]) & 0xC0) != 0x80)
            break;
    }
    std::size_t length = spaceAt(text, start);
    // The character must end exactly at `end`: a space followed by a stray 0x80 has length 1 but
    // spans two bytes, so nothing is trimmed.
    return start + length == end ? length : 0;
}

} // namespace

std::string_view trimSpacesAndTabs(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t length = spaceAt(text, begin);
        if (length == 0)
            break;
        begin += length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t length = spaceBefore(text, end);
        if (length == 0)
            break;
        end -= length;
    }
    return text.substr(begin, end - begin);
}

} // namespace korvane
