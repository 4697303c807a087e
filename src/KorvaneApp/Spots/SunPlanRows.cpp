/*
 * Turns a computed sun day into the text a plan shows and speaks: table rows, day title, time zone
 * note and sun path sentence. These are free functions without shared state, so they can be called
 * in any order. Missing data travels as empty optionals: spanText and sunEventText pass a missing
 * event on, and sunPlanRows then drops its row. Clock times are formatted in the zone handed in,
 * which for the rows is the day's own.
 */
#include "KorvaneApp/Spots/SunPlanRows.h"

#include "Text/Locale.h"

#include <cmath>
#include <cstdio>

namespace korvane {

namespace {

std::optional<std::string> spanText(const std::optional<SunDay::Range>& span, const SunDay& day,
                                    const Text::Locale& locale) {
    if (!span) {
        return std::nullopt;
    }
    return SunPlanFormat::range(span->lower, span->upper, day.timeZone, locale);
}

// Days since 1970-01-01 of a Gregorian date, for counting whole calendar days.
long long civilDays(int y, int m, int d) {
    // January and February count as the end of the year before, so a leap day is the last day of
    // its counted year and shifts no other month. 2024-02-28 gives 19781 and 2024-03-01 gives
    // 19783, two days apart across the 29th.
    y -= m <= 2;
    // Integer division truncates toward zero; taking 399 off a negative year makes it round down,
    // which keeps yoe within 0 to 399.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    // Months run from March as 0 to February as 11, and the 153/5 step yields their uneven
    // lengths: 1 March is day 0, 1 April day 31, 1 May day 61.
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Null marks a letter that is no compass direction; it must be checked before a std::string is
// built from it.
const char* wordOf(char c) {
    switch (c) {
    case 'N':
        return "north";
    case 'E':
        return "east";
    case 'S':
        return "south";
    case 'W':
        return "west";
    default:
        return nullptr;
    }
}

} // namespace

std::vector<SunPlanRow> sunPlanRows(const SunDay& day, const Text::Locale& locale) {
    const struct {
        const char* label;
        std::optional<std::string> value;
        bool golden;
    } candidates[] = {
        {"Dawn blue hour", spanText(day.morningBlueHour(), day, locale), false},
        {"Sunrise", sunEventText(day.sunrise, day.sunriseAzimuth, day.timeZone, locale), false},
        {"Morning golden hour", spanText(day.morningGoldenHour(), day, locale), true},
        {"Evening golden hour", spanText(day.eveningGoldenHour(), day, locale), true},
        {"Sunset", sunEventText(day.sunset, day.sunsetAzimuth, day.timeZone, locale), false},
        {"Dusk blue hour", spanText(day.eveningBlueHour(), day, locale), false},
    };
    std::vector<SunPlanRow> rows;
    for (const auto& candidate : candidates) {
        if (candidate.value) {
            rows.push_back(SunPlanRow{candidate.label, *candidate.value, candidate.golden});
        }
    }
    return rows;
}

std::optional<std::string> sunEventText(const std::optional<SunInstant>& at,
                                        const std::optional<double>& azimuth, const Text::TimeZone& zone,
                                        const Text::Locale& locale) {
    if (!at) {
        return std::nullopt;
    }
    std::string text = SunPlanFormat::time(at, zone, locale);
    if (azimuth) {
        text += " · " + SunBearing::text(*azimuth);
    }
    return text;
}

std::string sunDayTitle(const SunDay& day, std::string_view today, const Text::Locale& locale) {
    const std::string plain = day.timeZone.formatted(day.start, locale, "dMMM").value_or("");
    // Today's date is read in the day's zone, so that both dates below are calendar dates of the
    // same place.
    const auto todayStart = SunPlanFormat::startOfDay(today, day.timeZone);
    if (!todayStart) {
        return plain;
    }
    const auto from = day.timeZone.gregorianFields(*todayStart);
    const auto to = day.timeZone.gregorianFields(day.start);
    if (!from || !to) {
        return plain;
    }
    // Whole dates are subtracted rather than instants, because a day with a clock change lasts 23
    // or 25 hours and dividing seconds by 86400 could miscount it.
    const long long count =
        civilDays(to->year, to->month, to->day) - civilDays(from->year, from->month, from->day);
    switch (count) {
    case 0:
        return "Today, " + plain;
    case 1:
        return "Tomorrow, " + plain;
    case -1:
        return "Yesterday, " + plain;
    default:
        return day.timeZone.formatted(day.start, locale, "EEEdMMM").value_or(plain);
    }
}

std::string gmtOffsetText(const Text::TimeZone& zone, SunInstant at) {
    // An unknown offset is treated as zero and reads "GMT".
    const int offset = zone.offsetSeconds(at).value_or(0);
    if (offset == 0) {
        return "GMT";
    }
    // The sign is split off first, so the division and remainder work on a positive number: -34200
    // seconds becomes 34200, then 9 hours and 30 minutes, "GMT-9:30".
    const int magnitude = std::abs(offset);
    const int hours = magnitude / 3600;
    const int minutes = magnitude % 3600 / 60;
    const char* sign = offset < 0 ? "-" : "+";
    char text[32];
    if (minutes != 0) {
        std::snprintf(text, sizeof text, "GMT%s%d:%02d", sign, hours, minutes);
    } else {
        std::snprintf(text, sizeof text, "GMT%s%d", sign, hours);
    }
    return text;
}

std::optional<std::string> timeZoneNote(const Text::TimeZone& zone, bool isEstimate,
                                        const Text::TimeZone& reference, SunInstant at) {
    const std::string offset = gmtOffsetText(zone, at);
    // An estimate is announced before the offsets are compared, so the note appears even when the
    // user's own offset is the same.
    if (isEstimate) {
        return "Times in " + offset + ", estimated from the longitude";
    }
    if (zone.offsetSeconds(at) == reference.offsetSeconds(at)) {
        return std::nullopt;
    }
    const std::string& id = zone.identifier();
    // Such an identifier is itself an offset, so naming it would say the same thing twice, as in
    // "GMT+2 (GMT+2)".
    if (id.starts_with("GMT")) {
        return "Times in " + offset;
    }
    std::string name = id;
    // Identifiers use underscores for spaces: "America/New_York" is shown as "America/New York".
    for (char& c : name) {
        if (c == '_') {
            c = ' ';
        }
    }
    return "Times in " + name + " (" + offset + ")";
}

std::string spokenCompassPoint(std::string_view point) {
    const auto word = [](char c) -> std::string {
        const char* w = wordOf(c);
        return w ? w : "";
    };
    // With three letters the first stands apart from the pair: "ESE" gives "east-southeast", while
    // "SE" gives "southeast". An unknown single letter comes back unchanged, but inside a longer
    // point it adds nothing.
    switch (point.size()) {
    case 1:
        return wordOf(point[0]) ? word(point[0]) : std::string(point);
    case 2:
        return word(point[0]) + word(point[1]);
    case 3:
        return word(point[0]) + "-" + word(point[1]) + word(point[2]);
    default:
        return std::string(point);
    }
}

std::string sunPathDescription(const SunDay& day) {
    std::vector<std::string> parts;
    // The azimuth must be finite, since converting NaN to an integer is undefined; both callers
    // test it first. The compass point is taken from the unrounded angle, so 118.4 reads "118
    // degrees, east-southeast".
    const auto part = [](const char* verb, double azimuth) {
        return std::string(verb) + std::to_string(static_cast<long long>(std::round(azimuth))) +
               " degrees, " + spokenCompassPoint(SunBearing::compassPoint(azimuth));
    };
    // The planner's azimuths are always finite; a hand-made day with NaN is simply not spoken.
    if (day.sunriseAzimuth && std::isfinite(*day.sunriseAzimuth)) {
        parts.push_back(part("rises at ", *day.sunriseAzimuth));
    }
    if (day.sunsetAzimuth && std::isfinite(*day.sunsetAzimuth)) {
        parts.push_back(part("sets at ", *day.sunsetAzimuth));
    }
    // The polar sentences need an empty list, so a day that has a usable sunrise or sunset azimuth
    // is described by that instead.
    if (parts.empty() && day.state == SunDay::State::polarDay) {
        return "Sun path: The sun stays up all day.";
    }
    if (parts.empty() && day.state == SunDay::State::polarNight) {
        return "Sun path: The sun stays below the horizon all day.";
    }
    std::string text = "Sun path: ";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        text += (i ? "; " : "") + parts[i];
    }
    return text;
}

} // namespace korvane
