/*
 * Plans whole days with SunPlanner and compares the resulting events, polar states, day lengths
 * and texts with known values. A date key, a zone and coordinates go into plan, which gives an
 * optional day, so the tests assert that it exists before reading its events. Events are optional
 * too, and local turns one into a wall time in the zone or into "none", which lets a missing event
 * show up as a plain text mismatch. Expected instants are written as UTC texts and read through
 * SunPlanFormat, so a fault in its parsing would also upset the planner tests.
 */
#include "KorvaneCore/sun/SunPlanner.h"
#include "Text/Locale.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <limits>

using namespace korvane;

namespace {

using namespace std::chrono;

// The wall time in the zone, seconds truncated.
std::string local(const std::optional<SunInstant>& instant, const Text::TimeZone& zone) {
    if (!instant) {
        return "none";
    }
    const auto fields = zone.gregorianFields(*instant);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", fields->hour, fields->minute, fields->second);
    return text;
}

// An unknown id is recorded as a failure, but the test goes on in UTC. ASSERT_TRUE can't be used
// here because it returns without a value, which a function with a result doesn't allow.
Text::TimeZone zone(const char* id) {
    auto found = Text::TimeZone::named(id);
    EXPECT_TRUE(found) << id;
    return found.value_or(Text::TimeZone::utc());
}

// The text must parse, since the optional is dereferenced unchecked.
SunInstant utcInstant(const char* iso) {
    return *SunPlanFormat::instant(iso);
}

TEST(SunPlanner, WorkedExampleInAFixedZone) {
    const auto plus2 = *Text::TimeZone::fixedOffset(7200);
    const auto day = SunPlanner::plan("2013-03-05", plus2, 50.5, 30.5);
    ASSERT_TRUE(day);
    EXPECT_EQ(day->date, "2013-03-05");
    EXPECT_EQ(day->state, SunDay::State::normal);
    // Midnight at two hours east of UTC is 22:00Z on the day before, so 5 March runs from 22:00Z
    // on the 4th to 22:00Z on the 5th.
    EXPECT_EQ(day->start, utcInstant("2013-03-04T22:00:00Z"));
    EXPECT_EQ(day->end, utcInstant("2013-03-05T22:00:00Z"));
    EXPECT_EQ(local(day->solarNoon, plus2), "12:10:57");
    // These are the times from the calculator's worked example moved by two hours. The crossing of
    // -6 degrees at 04:02:17 UTC becomes dawn at 06:02:17, -4 ends the blue hour, -0.833 is
    // sunrise and 6 ends the golden hour. The evening passes the same heights in reverse.
    const struct {
        std::optional<SunInstant> SunDay::*field;
        const char* time;
    } events[] = {
        {&SunDay::dawn, "06:02:17"},
        {&SunDay::morningBlueHourEnd, "06:14:53"},
        {&SunDay::sunrise, "06:34:56"},
        {&SunDay::morningGoldenHourEnd, "07:19:01"},
        {&SunDay::eveningGoldenHourStart, "17:02:52"},
        {&SunDay::sunset, "17:46:57"},
        {&SunDay::eveningBlueHourStart, "18:07:00"},
        {&SunDay::dusk, "18:19:36"},
    };
    for (const auto& event : events) {
        EXPECT_EQ(local((*day).*event.field, plus2), event.time);
    }
    ASSERT_TRUE(day->sunriseAzimuth && day->sunsetAzimuth);
    EXPECT_NEAR(*day->sunriseAzimuth, 98.60, 0.005);
    EXPECT_NEAR(*day->sunsetAzimuth, 261.76, 0.005);
    EXPECT_EQ(SunBearing::text(*day->sunriseAzimuth), "99° E");

    ASSERT_TRUE(day->morningBlueHour() && day->eveningGoldenHour());
    EXPECT_EQ(day->morningBlueHour()->lower, *day->dawn);
    EXPECT_EQ(day->eveningGoldenHour()->upper, *day->sunset);
    // The day is half open: its start belongs to it and its end belongs to the next day. An hourly
    // path therefore has 24 points, not 25.
    EXPECT_TRUE(day->contains(day->start));
    EXPECT_FALSE(day->contains(day->end));
    const auto path = day->path(3600);
    ASSERT_EQ(path.size(), 24u);
    EXPECT_EQ(path.front().at, day->start);
    // A step that isn't a positive number gives an empty path; with zero or a negative step, a
    // loop adding it would not reach the end of the day.
    EXPECT_TRUE(day->path(0).empty());
    EXPECT_TRUE(day->path(-1).empty());
    EXPECT_TRUE(day->path(std::numeric_limits<double>::quiet_NaN()).empty());
}

TEST(SunPlanner, PolarDayAndPolarNight) {
    const auto plus2 = *Text::TimeZone::fixedOffset(7200);
    const auto summer = SunPlanner::plan("2024-06-21", plus2, 69.65, 18.96);
    ASSERT_TRUE(summer);
    EXPECT_EQ(summer->state, SunDay::State::polarDay);
    // The midnight sun stays above -0.833 degrees, so the events at or below that height are
    // missing. It still dips under 6 degrees, which leaves the inner golden hour limits set. The
    // morning golden hour as a range stays empty, because its other end, sunrise, is missing.
    EXPECT_FALSE(summer->sunrise || summer->sunset || summer->dawn || summer->dusk ||
                 summer->morningBlueHourEnd || summer->eveningBlueHourStart);
    // Four characters pin the time to ten minutes: "02:5" accepts 02:50 to 02:59.
    EXPECT_EQ(local(summer->morningGoldenHourEnd, plus2).substr(0, 4), "02:5");
    EXPECT_EQ(local(summer->eveningGoldenHourStart, plus2).substr(0, 4), "22:3");
    EXPECT_FALSE(summer->morningGoldenHour());
    // At solar noon the height is about 90 - 69.65 + 23.44 = 43.8 degrees, and 12:00 in this zone
    // falls a little before that.
    EXPECT_NEAR(summer->position(*plus2.wallTime(summer->start, 12, 0, 0)).elevation, 43, 1);

    const auto plus1 = *Text::TimeZone::fixedOffset(3600);
    const auto winter = SunPlanner::plan("2024-12-21", plus1, 69.65, 18.96);
    ASSERT_TRUE(winter);
    EXPECT_EQ(winter->state, SunDay::State::polarNight);
    // The noon sun reaches about 90 - 69.65 - 23.44 = -3.1 degrees. That is below sunrise at
    // -0.833 but above -4, so dawn and both blue hour limits exist while sunrise and the golden
    // hour limits don't.
    EXPECT_FALSE(winter->sunrise || winter->sunset || winter->morningGoldenHourEnd ||
                 winter->eveningGoldenHourStart);
    const auto near = [&](const std::optional<SunInstant>& at, int hour, int minute) {
        // A failed assertion leaves only this lambda, so the dereference below is skipped and the
        // remaining events are still checked.
        ASSERT_TRUE(at);
        const auto expected = *plus1.wallTime(winter->start, hour, minute, 0);
        EXPECT_LT(std::fabs(duration<double>(*at - expected).count()), 90) << local(at, plus1);
    };
    near(winter->dawn, 9, 32);
    near(winter->morningBlueHourEnd, 10, 31);
    near(winter->eveningBlueHourStart, 12, 56);
    near(winter->dusk, 13, 54);
}

TEST(SunPlanner, DaysAcrossClockChangesLast23Or25Hours) {
    const auto santiago = zone("America/Santiago");
    const auto shortDay = SunPlanner::plan("2024-09-08", santiago, -33.45, -70.67);
    ASSERT_TRUE(shortDay);
    // Clocks in Santiago jump from 00:00 to 01:00 on this date, so the day has no midnight and
    // starts at 01:00.
    EXPECT_EQ(local(shortDay->start, santiago), "01:00:00");
    EXPECT_EQ(shortDay->end - shortDay->start, hours(23));
    EXPECT_EQ(shortDay->state, SunDay::State::normal);

    const auto berlin = zone("Europe/Berlin");
    const auto longDay = SunPlanner::plan("2024-10-27", berlin, 52.52, 13.4);
    ASSERT_TRUE(longDay);
    EXPECT_EQ(local(longDay->start, berlin), "00:00:00");
    EXPECT_EQ(longDay->end - longDay->start, hours(25));
    // The path steps through elapsed time, not wall hours, so the repeated hour gets its own
    // point.
    EXPECT_EQ(longDay->path(3600).size(), 25u);
}

TEST(SunPlanner, RefusesMalformedKeysAndCoordinates) {
    const auto utc = Text::TimeZone::utc();
    // Besides impossible dates, these cover years just outside 1900 to 2100, a wrong separator,
    // trailing text, and a sign or letter where a digit belongs.
    for (const char* key :
         {"2024-2-05", "2024-02-30", "1899-12-31", "2101-01-01", "2024/02/05", "", "2024-02-05-",
          "2023-02-29", "2024-13-01", "2024-00-10", "+024-02-05", "2024-02-0x"}) {
        EXPECT_FALSE(SunPlanner::plan(key, utc, 10, 10)) << key;
    }
    for (const char* key : {"2100-12-31", "1900-01-01", "2024-02-29"}) {
        EXPECT_TRUE(SunPlanner::plan(key, utc, 10, 10)) << key;
    }
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    // The limits themselves are accepted, including the poles. NaN needs its own rows because it
    // compares false with any bound, so a check for "too small or too large" alone would let it
    // through.
    const struct {
        double latitude, longitude;
        bool planned;
    } places[] = {{90, 0, true},   {-90, 180, true}, {90.5, 0, false}, {0, -180.01, false},
                  {nan, 0, false}, {0, nan, false},  {0, 180, true},   {-90.0001, 0, false}};
    for (const auto& place : places) {
        EXPECT_EQ(SunPlanner::plan("2024-06-01", utc, place.latitude, place.longitude).has_value(),
                  place.planned)
            << place.latitude << " " << place.longitude;
    }
}

TEST(SunPlanFormat, DayKeysInstantsAndTimeTexts) {
    const auto newYear = utcInstant("2024-01-01T02:00:00Z");
    // 02:00Z less five hours is 21:00 on the day before, which here also changes the year.
    EXPECT_EQ(SunPlanFormat::dayKey(newYear, *Text::TimeZone::fixedOffset(-5 * 3600)), "2023-12-31");
    EXPECT_EQ(SunPlanFormat::dayKey(newYear, Text::TimeZone::utc()), "2024-01-01");

    EXPECT_EQ(SunPlanFormat::instant("2024-06-01T04:12:00Z"), utcInstant("2024-06-01T04:12:00Z"));
    EXPECT_EQ(SunPlanFormat::instant("2024-06-01T04:12:00.250Z"),
              utcInstant("2024-06-01T04:12:00Z") + milliseconds(250));
    EXPECT_FALSE(SunPlanFormat::instant(""));
    EXPECT_FALSE(SunPlanFormat::instant("2024-06-01"));

    const auto british = Text::Locale::named("en_GB");
    const auto plus2 = *Text::TimeZone::fixedOffset(7200);
    const auto morning = utcInstant("2024-06-01T04:12:00Z");
    EXPECT_EQ(SunPlanFormat::time(morning, plus2, british), "06:12");
    // A missing instant, an empty text and an unreadable text all come out as the same dash, and a
    // range with one end missing does too.
    EXPECT_EQ(SunPlanFormat::time(std::optional<SunInstant>(), plus2, british), "—");
    EXPECT_EQ(SunPlanFormat::time("2024-06-01T04:12:00Z", plus2, british), "06:12");
    EXPECT_EQ(SunPlanFormat::time("", plus2, british), "—");
    EXPECT_EQ(SunPlanFormat::time("yesterday", plus2, british), "—");
    EXPECT_EQ(SunPlanFormat::range(morning, morning + minutes(14), plus2, british), "06:12 – 06:26");
    EXPECT_EQ(SunPlanFormat::range(morning, std::nullopt, plus2, british), "—");
    const auto american = SunPlanFormat::time(morning, plus2, Text::Locale::named("en_US"));
    // The character before AM is left unchecked, since locale data may use a plain or a narrow
    // no-break space there.
    EXPECT_EQ(american.substr(0, 4), "6:12");
    EXPECT_NE(american.find("AM"), std::string::npos);
}

TEST(SunDayState, RawValuesRoundTrip) {
    for (const auto state : {SunDay::State::normal, SunDay::State::polarDay, SunDay::State::polarNight}) {
        EXPECT_EQ(sunDayState(rawValue(state)), state);
    }
    EXPECT_FALSE(sunDayState("PolarDay"));
    EXPECT_FALSE(sunDayState(""));
}

} // namespace
