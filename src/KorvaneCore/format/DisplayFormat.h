#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::Text {
class Locale;
class TimeZone;
} // namespace korvane::Text

// The general display formats that the videos, the journeys, the photo inspector, the profile and
// the assistant's texts share.
namespace korvane::DisplayFormat {

// A size in steps of 1024 with the units B, KB, MB, GB and TB, in the locale's digits and
// separators, with at most one decimal above bytes and none for bytes, halves away from zero:
// 1536 gives "1.5 KB", 1023 gives "1,023 B" in en_US. Zero, negative and non-finite counts, and
// counts that round to nothing, give "0 B" (`Text::localeByteCount`).
std::string formatByteCount(double bytes, const Text::Locale& locale);

// The digits of a non-negative number, with a leading "0" below 10: "07", "12".
std::string twoDigits(std::int64_t n);

// A length as a clock reads it, to the nearest second (halves up): "3:07" below an hour,
// "1:02:03" from an hour on. Negative and non-finite lengths count as 0.
std::string formatClockDuration(double seconds);

// The day of an instant in numeric year, month and day, in the locale's order and separators, on
// the Gregorian calendar in the zone: "1/31/2025" in en_US, "31.1.2025" in de_DE.
std::string formatNumericDate(std::chrono::system_clock::time_point date, const Text::TimeZone& zone,
                              const Text::Locale& locale);

// The count in the locale's integer form, a space and the word: the singular for exactly 1, else
// the plural when one is given, else the singular with "s" (so 0 and -1 take the plural). Every
// count the application words goes through it: "1 photo", "1,234 photos", "0 items".
std::string formatCount(std::int64_t count, std::string_view singular, std::optional<std::string_view> plural,
                        const Text::Locale& locale);

// "1 photo", else the count with the locale's grouping and " photos": "1,234 photos" in en_US,
// "1.234 photos" in de_DE, "0 photos".
std::string formatPhotoCount(std::int64_t count, const Text::Locale& locale);

} // namespace korvane::DisplayFormat
