/*
 * Words raw numbers and dates for the upload screens, with rounding, clamping and fallbacks
 * settled here so that odd input still gives a text. Times given in seconds are rounded first,
 * then turned into integers by clampedWhole, and only then split into hours, minutes and seconds.
 * Dates are read through the caller's time zone, and dateTime just joins what day and time return.
 * The only lasting object is the locale, which is built on first use.
 */
#include "KorvaneUploadText/UploadText.h"

#include "Text/ByteCountText.h"
#include "Text/NumberText.h"

#include <array>
#include <cmath>

namespace korvane::UploadText {

namespace {

constexpr std::array<std::string_view, 7> weekdayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 12> monthNames{"January",   "February", "March",    "April",
                                                      "May",       "June",     "July",     "August",
                                                      "September", "October",  "November", "December"};

// The largest whole count of seconds or minutes the texts write; callers never come near it, and
// it keeps every conversion to an integer defined.
constexpr double largestWhole = 1e15;

// The negated test also catches not-a-number, which fails every comparison, and infinity is cut to
// the cap. The cast drops any fraction, so callers round beforehand.
std::int64_t clampedWhole(double value) {
    if (!(value > 0)) {
        return 0;
    }
    return static_cast<std::int64_t>(value < largestWhole ? value : largestWhole);
}

} // namespace

const Text::Locale& locale() {
    static const Text::Locale english = Text::Locale::named("en_US");
    return english;
}

std::string bytes(double amount) {
    return Text::decimalByteCount(amount);
}

std::string decimal(double value) {
    return Text::oneDecimalHalfUp(value);
}

std::string eta(double seconds) {
    // Written as a negation so that not-a-number lands here too.
    if (!(seconds >= 60)) {
        return "less than a minute left";
    }
    // Rounds up: 61 seconds read as 2 minutes, and 3,541 seconds become 60 minutes and so "about 1
    // hr left".
    const std::int64_t minutes = clampedWhole(std::ceil(seconds / 60));
    if (minutes <= 59) {
        return "about " + std::to_string(minutes) + " min left";
    }
    std::string text = "about " + std::to_string(minutes / 60) + " hr";
    if (minutes % 60 != 0) {
        text += " " + std::to_string(minutes % 60) + " min";
    }
    return text + " left";
}

std::string duration(double seconds) {
    // Rounding comes before the split, so 59.6 seconds give "1:00" and the seconds part never
    // shows 60.
    const std::int64_t total = clampedWhole(Text::roundHalfUp(seconds));
    const std::int64_t hours = total / 3600;
    const std::int64_t minutes = (total - hours * 3600) / 60;
    const std::int64_t rest = total % 60;
    if (total >= 3600) {
        return std::to_string(hours) + ":" + twoDigits(minutes) + ":" + twoDigits(rest);
    }
    return std::to_string(minutes) + ":" + twoDigits(rest);
}

std::string resolution(std::int64_t width, std::int64_t height) {
    const std::int64_t longer = width > height ? width : height;
    // The K names go by the longer side and the p names by the shorter one, so a portrait and a
    // landscape video of the same size get the same name. The tests run from largest to smallest
    // and the first match wins: 2560 by 1440 misses 2688 and reads "1080p".
    const std::int64_t shorter = width < height ? width : height;
    if (longer >= 7680) {
        return "8K";
    }
    if (longer >= 5760) {
        return "6K";
    }
    if (longer >= 5120) {
        return "5K";
    }
    if (longer >= 3840) {
        return "4K";
    }
    if (longer >= 2688) {
        return "2.7K";
    }
    if (shorter >= 1080) {
        return "1080p";
    }
    if (shorter >= 720) {
        return "720p";
    }
    return std::to_string(width) + "\u00d7" + std::to_string(height);
}

std::string day(Date date, Date now, const Text::TimeZone& timeZone) {
    const auto startOfNow = timeZone.startOfDay(now);
    const auto startOfDate = timeZone.startOfDay(date);
    if (startOfNow && startOfDate) {
        const double seconds = std::chrono::duration<double>(*startOfNow - *startOfDate).count();
        // A 23-hour day gives 82,800 / 86,400, about 0.96, which rounds to 1. Future days come out
        // negative and so get the full date.
        const double days = Text::roundHalfUp(seconds / 86'400);
        if (days == 0) {
            return "Today";
        }
        if (days == 1) {
            return "Yesterday";
        }
    }
    // A component the calendar cannot give counts as 1.
    const auto fields = timeZone.gregorianFields(date);
    const int weekday = fields ? fields->weekday : 1;
    const int month = fields ? fields->month : 1;
    const int dayOfMonth = fields ? fields->day : 1;
    // Weekdays count from 1 for Sunday, hence the shift by one; a number outside 1 to 7 falls back
    // to the first name rather than reading past the table.
    std::string text(weekdayNames[static_cast<std::size_t>(weekday >= 1 && weekday <= 7 ? weekday - 1 : 0)]);
    text += ' ';
    text += std::to_string(dayOfMonth);
    text += ' ';
    text += monthNames[static_cast<std::size_t>(month >= 1 && month <= 12 ? month - 1 : 0)];
    return text;
}

std::string time(Date date, const Text::TimeZone& timeZone) {
    const auto fields = timeZone.gregorianFields(date);
    // Without calendar fields the time reads "00:00".
    return twoDigits(fields ? fields->hour : 0) + ":" + twoDigits(fields ? fields->minute : 0);
}

std::string dateTime(Date date, Date now, const Text::TimeZone& timeZone) {
    return day(date, now, timeZone) + " " + time(date, timeZone);
}

std::string twoDigits(std::int64_t value) {
    return value > 9 ? std::to_string(value) : "0" + std::to_string(value);
}

} // namespace korvane::UploadText
