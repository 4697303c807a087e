#pragma once

#include "KorvaneTransfer/support/UploadTextRules.h"
#include "Text/Locale.h"
#include "Text/TimeZone.h"

#include <chrono>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The formatting rules every upload wording shares: sizes, time left, durations, resolutions,
// days and clock times, beside the counts and the names shortened in the middle that the engine's
// own texts use too (support/UploadTextRules.h). All English, all pure; nothing here reads the
// user's language settings or the C locale.
namespace korvane::UploadText {

using Date = std::chrono::system_clock::time_point;

// The one locale grouped upload numbers are written in ("en_US": 1234 reads 1,234 whatever the
// system's locale), made once. The application hands it to the presenter.
const Text::Locale& locale();

// A size in decimal units, halves up (`Text::decimalByteCount`): "999 B", "1.0 KB", "123 KB",
// "1.5 GB", never past TB. Negative and not-a-number amounts read as 0 B.
std::string bytes(double amount);
template <std::integral Integer> std::string bytes(Integer amount) {
    return bytes(static_cast<double>(amount));
}

// A value below 100 with exactly one decimal, exact ties rounded up (1.25 gives 1.3).
std::string decimal(double value);

// "less than a minute left", "about 4 min left", "about 2 hr 5 min left".
std::string eta(double seconds);

// "0:07", "12:30", "1:02:03", from the nearest whole second.
std::string duration(double seconds);

// "4K", "2.7K", "1080p", or "<width>×<height>".
std::string resolution(std::int64_t width, std::int64_t height);

// "Today", "Yesterday", otherwise "Monday 3 March" (never the year), counted in calendar days of
// the zone so that 23- and 25-hour days still count as one.
std::string day(Date date, Date now, const Text::TimeZone& timeZone);

// The hour and minute in 24-hour form, two digits each: "09:05".
std::string time(Date date, const Text::TimeZone& timeZone);

// The day and the time joined by a space: "Today 14:05".
std::string dateTime(Date date, Date now, const Text::TimeZone& timeZone);

// The integer with a leading "0" when it is 9 or less: "07", "00", "12".
std::string twoDigits(std::int64_t value);

} // namespace korvane::UploadText
