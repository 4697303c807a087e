/*
 * Counts are worded by DisplayFormat, while shortening is measured and cut here in UTF-16 units.
 */
#include "KorvaneTransfer/support/UploadTextRules.h"

#include "KorvaneCore/format/DisplayFormat.h"
#include "Text/UTF16.h"

namespace korvane::UploadText {

std::string count(std::int64_t count, std::string_view singular, std::optional<std::string_view> plural,
                  const Text::Locale& locale) {
    return DisplayFormat::formatCount(count, singular, plural, locale);
}

std::string truncateMiddle(std::string_view text, std::int64_t limit) {
    const std::size_t length = Text::utf16Length(text);
    // The sign is tested first because a negative limit cast to unsigned would be huge and let any
    // text through whole.
    if (limit >= 0 && length <= static_cast<std::uint64_t>(limit)) {
        return std::string(text);
    }
    if (limit < 1) {
        return "\u2026";
    }
    const auto units = static_cast<std::size_t>(limit);
    // Limit 6 gives head 3 and tail 2, so "abcdefghij" becomes "abc…ij".
    const std::size_t head = units / 2; // ceiling((limit - 1) / 2)
    const std::size_t tail = units - head - 1;
    return Text::utf16Slice(text, 0, head) + "\u2026" + Text::utf16Slice(text, length - tail, tail);
}

} // namespace korvane::UploadText
