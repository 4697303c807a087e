#pragma once

#include "KorvaneCore/sun/SunCalculator.h"
#include "Text/TimeZone.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

namespace Text {
class Locale;
}

// One planned calendar day of light at a place, in that place's zone. Events are not clipped to
// start ..< end: a crossing before local midnight stays in the plan.
struct SunDay {
    enum class State { normal, polarDay, polarNight };

    std::string date; // the day key as asked for
    Text::TimeZone timeZone = Text::TimeZone::utc();
    double latitude = 0;
    double longitude = 0;
    State state = State::normal;
    SunInstant start;
    SunInstant end;
    SunInstant solarNoon;
    std::optional<SunInstant> dawn;                   // -6°
    std::optional<SunInstant> morningBlueHourEnd;     // -4°
    std::optional<SunInstant> sunrise;                // -0.833°
    std::optional<SunInstant> morningGoldenHourEnd;   // +6°
    std::optional<SunInstant> eveningGoldenHourStart; // +6°
    std::optional<SunInstant> sunset;                 // -0.833°
    std::optional<SunInstant> eveningBlueHourStart;   // -4°
    std::optional<SunInstant> dusk;                   // -6°
    std::optional<double> sunriseAzimuth;
    std::optional<double> sunsetAzimuth;

    bool operator==(const SunDay&) const = default;

    struct Range {
        SunInstant lower;
        SunInstant upper;
        bool operator==(const Range&) const = default;
    };
    // Nothing when either end is missing or the ends are out of order.
    std::optional<Range> morningBlueHour() const;
    std::optional<Range> morningGoldenHour() const;
    std::optional<Range> eveningGoldenHour() const;
    std::optional<Range> eveningBlueHour() const;

    SunPosition position(SunInstant at) const;
    // Positions from start, a step apart, before end; none for a step that is not positive.
    std::vector<SunPosition> path(double everySeconds) const;
    bool contains(SunInstant instant) const { return start <= instant && instant < end; }
};

// "normal", "polarDay", "polarNight".
std::string_view rawValue(SunDay::State state);
std::optional<SunDay::State> sunDayState(std::string_view raw);

// Day keys ("%04d-%02d-%02d", Gregorian, in the plan's zone) and the plan's time texts.
namespace SunPlanFormat {
std::string dayKey(SunInstant instant, const Text::TimeZone& zone);
// Local midnight (or the first instant after a skipped one) of the day; none for a malformed
// key, a year outside 1900 ... 2100 or a date the calendar does not have.
std::optional<SunInstant> startOfDay(std::string_view key, const Text::TimeZone& zone);
// An internet date-time, with or without fractional seconds; none for anything else.
std::optional<SunInstant> instant(std::string_view text);
// The short local time, or "—" for nothing.
std::string time(const std::optional<SunInstant>& instant, const Text::TimeZone& zone,
                 const Text::Locale& locale);
std::string time(std::string_view iso, const Text::TimeZone& zone, const Text::Locale& locale);
// "06:02 – 06:14", or "—" when either end is missing.
std::string range(const std::optional<SunInstant>& from, const std::optional<SunInstant>& to,
                  const Text::TimeZone& zone, const Text::Locale& locale);
} // namespace SunPlanFormat

namespace SunPlanner {
// None for coordinates out of range or not finite, or a day key that names no day.
std::optional<SunDay> plan(std::string_view dayKey, const Text::TimeZone& zone, double latitude,
                           double longitude);
std::optional<SunDay> plan(SunInstant date, const Text::TimeZone& zone, double latitude, double longitude);
} // namespace SunPlanner

} // namespace korvane
