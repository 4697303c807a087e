#include "Text/UTF16.h"

#include "Text/Text.h"

namespace korvane::Text {

namespace {

constexpr std::size_t unitsOf(char32_t scalar) noexcept {
    return scalar >= 0x10000 ? 2 : 1;
}

} // namespace

std::size_t utf16Length(std::string_view text) noexcept {
    std::size_t units = 0;
    for (std::size_t offset = 0; offset < text.size();) {
        const DecodedScalar decoded = decodeUTF8(text, offset);
        units += unitsOf(decoded.scalar);
        offset += decoded.length;
    }
    return units;
}

std::string utf16Slice(std::string_view text, std::size_t offset, std::size_t length) {
    std::string out;
    if (length == 0) {
        return out;
    }
    const std::size_t end = offset + length < offset ? static_cast<std::size_t>(-1) : offset + length;
    std::size_t unit = 0;
    for (std::size_t byte = 0; byte < text.size() && unit < end;) {
        const DecodedScalar decoded = decodeUTF8(text, byte);
        const std::size_t units = unitsOf(decoded.scalar);
        const std::size_t first = unit;
        const std::size_t last = unit + units; // one past
        if (first >= offset && last <= end) {
            out.append(text.substr(byte, decoded.valid ? decoded.length : 0));
            if (!decoded.valid) {
                appendUTF8(0xFFFD, out);
            }
        } else if (last > offset && first < end) {
            // One half of a surrogate pair lies in the range, the other outside.
            appendUTF8(0xFFFD, out);
        }
        unit = last;
        byte += decoded.length;
    }
    return out;
}

} // namespace korvane::Text
