/*
 * Turns a day key, a zone and coordinates into one filled SunDay, and writes its times as text.
 * Planning from an instant first reduces it to a day key and then joins the key overload, which
 * resolves the local day's bounds and noon, computes the solar constants once and reads the
 * crossings at four altitudes from them. The finished day carries its own coordinates, so later
 * positions and paths need nothing else. Failure travels as an empty optional until the time texts
 * turn it into a dash.
 */
#include "KorvaneCore/sun/SunPlanner.h"

#include "KorvaneCore/json/ISO8601Date.h"
#include "Text/Locale.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace korvane {

namespace {

constexpr const char* missing = "—";

// Equal ends pass and give a range of zero length; only a lower end later than the upper one is
// refused.
std::optional<SunDay::Range> rangeOf(const std::optional<SunInstant>& lower,
                                     const std::optional<SunInstant>& upper) {
    if (!lower || !upper || *lower > *upper) {
        return std::nullopt;
    }
    return SunDay::Range{*lower, *upper};
}

std::optional<int> number(std::string_view piece) {
    int value = 0;
    // from_chars skips no blanks and stops at the first character that is no digit, so the end
    // must be compared too: "1a" reads as 1 with the end one short, and is refused.
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (error != std::errc() || end != piece.data() + piece.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

// The sun climbs from -6° to -4° in this range and from -0.833° to +6° in the golden hour; the
// stretch between -4° and -0.833° belongs to neither. The evening ranges run the same altitudes
// downwards, so there the higher altitude is the lower end.
std::optional<SunDay::Range> SunDay::morningBlueHour() const {
    return rangeOf(dawn, morningBlueHourEnd);
}
std::optional<SunDay::Range> SunDay::morningGoldenHour() const {
    return rangeOf(sunrise, morningGoldenHourEnd);
}
std::optional<SunDay::Range> SunDay::eveningGoldenHour() const {
    return rangeOf(eveningGoldenHourStart, sunset);
}
std::optional<SunDay::Range> SunDay::eveningBlueHour() const {
    return rangeOf(eveningBlueHourStart, dusk);
}

SunPosition SunDay::position(SunInstant at) const {
    return SunCalculator::position(at, latitude, longitude);
}

std::vector<SunPosition> SunDay::path(double everySeconds) const {
    std::vector<SunPosition> positions;
    // Written as a negation so that a NaN step, for which every comparison is false, also ends
    // here.
    if (!(everySeconds > 0) || !(start < end)) {
        return positions;
    }
    const auto step =
        std::chrono::duration_cast<SunInstant::duration>(std::chrono::duration<double>(everySeconds));
    // A positive step shorter than one clock tick is cut to zero by the cast, and the loop below
    // would then never advance.
    if (step.count() <= 0) {
        return positions;
    }
    // The end is left out: steps of 3600 seconds give 24 positions on a 24-hour day and 23 on a
    // day that loses an hour to a clock change.
    for (auto at = start; at < end; at += step) {
        positions.push_back(position(at));
    }
    return positions;
}

std::string_view rawValue(SunDay::State state) {
    switch (state) {
    case SunDay::State::normal:
        return "normal";
    case SunDay::State::polarDay:
        return "polarDay";
    case SunDay::State::polarNight:
        return "polarNight";
    }
    return "normal";
}

std::optional<SunDay::State> sunDayState(std::string_view raw) {
    // Searching through rawValue keeps both directions on one set of spellings. The match is
    // exact, so "polarday" gives nothing.
    for (const auto state : {SunDay::State::normal, SunDay::State::polarDay, SunDay::State::polarNight}) {
        if (rawValue(state) == raw) {
            return state;
        }
    }
    return std::nullopt;
}

// An instant the zone can't break into fields gives an empty key, which startOfDay refuses for
// want of a dash, so planning from such an instant gives none.
std::string SunPlanFormat::dayKey(SunInstant instant, const Text::TimeZone& zone) {
    const auto fields = zone.gregorianFields(instant);
    if (!fields) {
        return "";
    }
    char key[32];
    std::snprintf(key, sizeof key, "%04d-%02d-%02d", fields->year, fields->month, fields->day);
    return key;
}

std::optional<SunInstant> SunPlanFormat::startOfDay(std::string_view key, const Text::TimeZone& zone) {
    const std::size_t first = key.find('-');
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t second = key.find('-', first + 1);
    // Exactly two dashes are allowed, which also keeps minus signs away from number: "-024-05-01"
    // has three and fails here.
    if (second == std::string_view::npos || key.find('-', second + 1) != std::string_view::npos) {
        return std::nullopt;
    }
    const auto yearPiece = key.substr(0, first);
    const auto monthPiece = key.substr(first + 1, second - first - 1);
    const auto dayPiece = key.substr(second + 1);
    // Fixed widths leave one accepted spelling for a day: "2024-5-1" is refused although its
    // numbers are good.
    if (yearPiece.size() != 4 || monthPiece.size() != 2 || dayPiece.size() != 2) {
        return std::nullopt;
    }
    const auto year = number(yearPiece);
    const auto month = number(monthPiece);
    const auto day = number(dayPiece);
    // Month and day aren't checked for range here; "2024-13-01" gets as far as the zone's
    // startOfDay, which has to turn it down.
    if (!year || !month || !day || *year < 1900 || *year > 2100) {
        return std::nullopt;
    }
    return zone.startOfDay(*year, *month, *day);
}

std::optional<SunInstant> SunPlanFormat::instant(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    return parseISO8601Date(text);
}

std::string SunPlanFormat::time(const std::optional<SunInstant>& instant, const Text::TimeZone& zone,
                                const Text::Locale& locale) {
    if (!instant) {
        return missing;
    }
    // A zone that can't format the instant ends in the same dash as an absent one.
    return zone.shortTime(*instant, locale).value_or(missing);
}

std::string SunPlanFormat::time(std::string_view iso, const Text::TimeZone& zone,
                                const Text::Locale& locale) {
    return time(instant(iso), zone, locale);
}

std::string SunPlanFormat::range(const std::optional<SunInstant>& from, const std::optional<SunInstant>& to,
                                 const Text::TimeZone& zone, const Text::Locale& locale) {
    if (!from || !to) {
        return missing;
    }
    return time(from, zone, locale) + " – " + time(to, zone, locale);
}

std::optional<SunDay> SunPlanner::plan(std::string_view dayKey, const Text::TimeZone& zone, double latitude,
                                       double longitude) {
    // The finite tests are needed beside the limits because NaN > 90 is false. The poles and both
    // ends of the longitude range, -180 and 180, are accepted.
    if (!std::isfinite(latitude) || std::fabs(latitude) > 90 || !std::isfinite(longitude) ||
        std::fabs(longitude) > 180) {
        return std::nullopt;
    }
    const auto start = SunPlanFormat::startOfDay(dayKey, zone);
    if (!start) {
        return std::nullopt;
    }
    // The next day's own start, not the same wall time a day later: after a midnight that a clock
    // change skipped, the day that began at 01:00 still ends at the next midnight.
    const auto nextDay = zone.addingDays(*start, 1);
    const auto end = nextDay ? zone.startOfDay(*nextDay) : std::nullopt;
    // Noon is asked for as a wall time rather than as start plus 12 hours, which would read 13:00
    // on a day whose clocks went forward in the early morning.
    const auto noon = zone.wallTime(*start, 12, 0, 0);
    if (!end || !noon) {
        return std::nullopt;
    }

    SunDay day;
    day.date = std::string(dayKey);
    day.timeZone = zone;
    day.latitude = latitude;
    day.longitude = longitude;
    day.start = *start;
    day.end = *end;

    // Every event belongs to the solar day whose transit lies nearest local noon; a crossing more
    // than 30 hours from it belongs to no day of this plan.
    const auto constants = SunCalculator::dayConstants(*noon, latitude, longitude);
    // Distance is measured from noon, not from the day's bounds, so a dusk shortly after midnight
    // is kept. The limit of 108000 seconds is 30 hours, and a crossing at exactly that distance
    // still counts.
    const auto near = [&](const std::optional<SunInstant>& at) -> std::optional<SunInstant> {
        if (!at) {
            return std::nullopt;
        }
        const double apart = std::fabs(std::chrono::duration<double>(*at - *noon).count());
        if (!(apart <= 108000)) {
            return std::nullopt;
        }
        return at;
    };
    // Each row names one altitude and the two members its crossings fill, rise to the morning one
    // and set to the evening one. Another altitude needs only another row.
    const struct {
        double altitude;
        std::optional<SunInstant> SunDay::*morning;
        std::optional<SunInstant> SunDay::*evening;
    } events[] = {
        {-0.833, &SunDay::sunrise, &SunDay::sunset},
        {6, &SunDay::morningGoldenHourEnd, &SunDay::eveningGoldenHourStart},
        {-4, &SunDay::morningBlueHourEnd, &SunDay::eveningBlueHourStart},
        {-6, &SunDay::dawn, &SunDay::dusk},
    };
    for (const auto& event : events) {
        const auto crossing = SunCalculator::riseAndSet(event.altitude, constants);
        day.*event.morning = near(crossing.rise);
        day.*event.evening = near(crossing.set);
    }

    // A polar state needs both crossings gone after the filter above; with one of them left the
    // day stays normal. The sun's elevation at local noon then decides, and exactly 0 counts as
    // polar night.
    if (!day.sunrise && !day.sunset) {
        const double noonElevation = SunCalculator::position(*noon, latitude, longitude).elevation;
        day.state = noonElevation > 0 ? SunDay::State::polarDay : SunDay::State::polarNight;
    }
    // This is the sun's own transit, which can differ from clock noon, and it is set on polar days
    // too.
    day.solarNoon = SunCalculator::instant(constants.transit);
    if (day.sunrise) {
        day.sunriseAzimuth = SunCalculator::position(*day.sunrise, latitude, longitude).azimuth;
    }
    if (day.sunset) {
        day.sunsetAzimuth = SunCalculator::position(*day.sunset, latitude, longitude).azimuth;
    }
    return day;
}

std::optional<SunDay> SunPlanner::plan(SunInstant date, const Text::TimeZone& zone, double latitude,
                                       double longitude) {
    // The zone picks the day: 23:30 UTC on 1 May in a zone two hours ahead gives the key of 2 May,
    // and that whole day is planned.
    return plan(SunPlanFormat::dayKey(date, zone), zone, latitude, longitude);
}

} // namespace korvane
