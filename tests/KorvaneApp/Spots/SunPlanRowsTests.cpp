/*
 * Checks the text made from a planned sun day: table rows, a spoken sun path, a day title and
 * notes about time zones. The row, path and title cases start from one planned day, then copy it
 * or overwrite fields to reach states the planner did not give for that date. Today's date, the
 * instant and the zones are passed in as arguments, so the expected strings do not depend on when
 * the tests run.
 */
#include "KorvaneApp/Spots/SunPlanRows.h"
#include "Text/Locale.h"

#include <gtest/gtest.h>
#include <limits>

using namespace korvane;

namespace {

using namespace std::chrono;

// Fixed rather than taken from the system, because the expected strings rely on its 24-hour times
// and day-before-month dates.
const auto british = Text::Locale::named("en_GB");

// Both dereferences need a value: a date key or offset that gave none would break every case built
// on this day. The zone is a constant two hours ahead of UTC, so no clock change can shift the
// expected times.
SunDay workedExample() {
    return *SunPlanner::plan("2013-03-05", *Text::TimeZone::fixedOffset(7200), 50.5, 30.5);
}

TEST(SunPlanRows, AFullDayHasSixRowsInOrderAndMissingEventsLeaveGaps) {
    const auto day = workedExample();
    const std::vector<SunPlanRow> expected{
        {"Dawn blue hour", "06:02 – 06:14", false},
        {"Sunrise", "06:34 · 99° E", false},
        {"Morning golden hour", "06:34 – 07:19", true},
        {"Evening golden hour", "17:02 – 17:46", true},
        {"Sunset", "17:46 · 262° W", false},
        {"Dusk blue hour", "18:07 – 18:19", false},
    };
    EXPECT_EQ(sunPlanRows(day, british), expected);

    // Only the outer end of each blue hour is cleared. A span needs both ends, so the two blue
    // hour rows go and four of the six remain.
    auto twilightless = day;
    twilightless.dawn.reset();
    twilightless.dusk.reset();
    const auto rows = sunPlanRows(twilightless, british);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].label, "Sunrise");
    EXPECT_EQ(rows[3].label, "Sunset");

    // Ends out of order make no span.
    auto reversed = day;
    reversed.morningGoldenHourEnd = *day.sunrise - minutes(1);
    EXPECT_EQ(sunPlanRows(reversed, british).size(), 5u);

    // Without an azimuth the row stays and its value is the time alone, with no separator left
    // behind.
    auto bare = day;
    bare.sunriseAzimuth.reset();
    EXPECT_EQ(sunPlanRows(bare, british)[1].value, "06:34");
}

TEST(SunPlanRows, PolarDaysShrinkTheTableAndSpeakTheirState) {
    auto empty = workedExample();
    for (auto field :
         {&SunDay::dawn, &SunDay::morningBlueHourEnd, &SunDay::sunrise, &SunDay::morningGoldenHourEnd,
          &SunDay::eveningGoldenHourStart, &SunDay::sunset, &SunDay::eveningBlueHourStart, &SunDay::dusk}) {
        (empty.*field).reset();
    }
    empty.sunriseAzimuth.reset();
    empty.sunsetAzimuth.reset();
    EXPECT_TRUE(sunPlanRows(empty, british).empty());
    // With no azimuths to read out, the description comes from the state, which clearing the
    // fields did not set.
    empty.state = SunDay::State::polarNight;
    EXPECT_EQ(sunPathDescription(empty), "Sun path: The sun stays below the horizon all day.");
    empty.state = SunDay::State::polarDay;
    EXPECT_EQ(sunPathDescription(empty), "Sun path: The sun stays up all day.");

    auto day = workedExample();
    // Degrees are rounded, 117.6 to 118 and 242.4 to 242, and the direction is the nearest of
    // sixteen points: 117.6 lies closest to 112.5, east-southeast.
    day.sunriseAzimuth = 117.6;
    day.sunsetAzimuth = 242.4;
    EXPECT_EQ(sunPathDescription(day), "Sun path: rises at 118 degrees, east-southeast; sets at 242 degrees, "
                                       "west-southwest");
    // Rounding up does not wrap to 0, and a missing sunset drops its clause together with the
    // semicolon.
    day.sunriseAzimuth = 359.6;
    day.sunsetAzimuth.reset();
    EXPECT_EQ(sunPathDescription(day), "Sun path: rises at 360 degrees, north");
}

TEST(SunPlanRows, DayTitleCountsCalendarDaysFromToday) {
    const auto day = workedExample();
    EXPECT_EQ(sunDayTitle(day, "2013-03-05", british), "Today, 5 Mar");
    EXPECT_EQ(sunDayTitle(day, "2013-03-04", british), "Tomorrow, 5 Mar");
    EXPECT_EQ(sunDayTitle(day, "2013-03-06", british), "Yesterday, 5 Mar");
    // Two days ahead has no relative word, so the weekday takes its place; a key that cannot be
    // read leaves the bare date.
    EXPECT_EQ(sunDayTitle(day, "2013-03-03", british), "Tue, 5 Mar");
    EXPECT_EQ(sunDayTitle(day, "not a key", british), "5 Mar");
    EXPECT_EQ(sunDayTitle(day, "2013-03-05", Text::Locale::named("en_US")), "Today, Mar 5");
    // Across a clock change the count is of calendar days, not of 24-hour spans.
    const auto berlin = *Text::TimeZone::named("Europe/Berlin");
    // Berlin's 27 October 2024 lasts 25 hours, yet the next day is still one day ahead.
    const auto afterChange = *SunPlanner::plan("2024-10-28", berlin, 52.5, 13.4);
    EXPECT_EQ(sunDayTitle(afterChange, "2024-10-27", british), "Tomorrow, 28 Oct");
}

TEST(SunPlanRows, OffsetTextsAndTimeZoneNotes) {
    const auto now = SunInstant(seconds(1718000000));
    const struct {
        int offset;
        // Minutes appear only when they are not zero, and leftover seconds are dropped: 3630 is
        // one hour and 30 seconds, shown as GMT+1.
        const char* text;
    } offsets[] = {{19800, "GMT+5:30"}, {-34200, "GMT-9:30"}, {3600, "GMT+1"},
                   {0, "GMT"},          {3630, "GMT+1"},      {-36000, "GMT-10"}};
    for (const auto& o : offsets) {
        EXPECT_EQ(gmtOffsetText(*Text::TimeZone::fixedOffset(o.offset), now), o.text) << o.offset;
    }

    const auto losAngeles = *Text::TimeZone::named("America/Los_Angeles");
    const auto vancouver = *Text::TimeZone::named("America/Vancouver");
    const auto berlin = *Text::TimeZone::named("Europe/Berlin");
    const auto winter = SunInstant(seconds(1700000000)); // November 2023
    EXPECT_EQ(timeZoneNote(losAngeles, false, berlin, winter), "Times in America/Los Angeles (GMT-8)");
    // Offsets at the given instant are compared, not zone names: both are at GMT-8 here, so there
    // is nothing to note.
    EXPECT_EQ(timeZoneNote(losAngeles, false, vancouver, winter), std::nullopt);
    EXPECT_EQ(timeZoneNote(*Text::TimeZone::fixedOffset(7200), false, berlin, winter), "Times in GMT+2");
    // An estimated zone is noted even though its offset equals Berlin's winter one.
    EXPECT_EQ(timeZoneNote(*Text::TimeZone::fixedOffset(3600), true, berlin, winter),
              "Times in GMT+1, estimated from the longitude");
}

TEST(SunPlanRows, SpokenCompassPoints) {
    // Three-letter points read as the first letter's word, a hyphen, then the remaining pair; a
    // lone unknown letter, an empty string and four letters come back unchanged.
    const struct {
        const char* point;
        const char* spoken;
    } cases[] = {{"NNE", "north-northeast"},
                 {"W", "west"},
                 {"NW", "northwest"},
                 {"ESE", "east-southeast"},
                 {"N", "north"},
                 {"X", "X"},
                 {"NX", "north"},
                 {"", ""},
                 {"NNNN", "NNNN"},
                 {"XNE", "-northeast"}};
    for (const auto& c : cases) {
        EXPECT_EQ(spokenCompassPoint(c.point), c.spoken) << c.point;
    }
}

} // namespace
