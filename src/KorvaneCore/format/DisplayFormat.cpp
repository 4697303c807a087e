#include "KorvaneCore/format/DisplayFormat.h"

#include "Text/ByteCountText.h"
#include "Text/Locale.h"
#include "Text/TimeZone.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace korvane::DisplayFormat {

std::string formatByteCount(double bytes, const Text::Locale& locale) {
    return Text::localeByteCount(bytes, locale);
}

std::string twoDigits(std::int64_t n) {
    return (n > 9 ? "" : "0") + std::to_string(n);
}

std::string formatClockDuration(double seconds) {
    double rounded = std::isfinite(seconds) ? std::floor(seconds + 0.5) : 0;
    rounded = std::clamp(rounded, 0.0, static_cast<double>(std::numeric_limits<std::int64_t>::max() / 2));
    const auto s = static_cast<std::int64_t>(rounded);
    if (s >= 3600) {
        return std::to_string(s / 3600) + ":" + twoDigits(s % 3600 / 60) + ":" + twoDigits(s % 60);
    }
    return std::to_string(s / 60) + ":" + twoDigits(s % 60);
}

std::string formatNumericDate(std::chrono::system_clock::time_point date, const Text::TimeZone& zone,
                              const Text::Locale& locale) {
    return zone.formatted(date, locale, "yMd").value_or("");
}

std::string formatCount(std::int64_t count, std::string_view singular, std::optional<std::string_view> plural,
                        const Text::Locale& locale) {
    std::string text = locale.groupedInteger(count);
    text += ' ';
    if (count == 1) {
        text += singular;
    } else if (plural) {
        text += *plural;
    } else {
        text += singular;
        text += 's';
    }
    return text;
}

std::string formatPhotoCount(std::int64_t count, const Text::Locale& locale) {
    return formatCount(count, "photo", std::nullopt, locale);
}

} // namespace korvane::DisplayFormat
