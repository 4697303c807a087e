/*
 * Checks the text helpers that turn numbers, sizes, durations, resolutions and instants into
 * words. Most tests walk a table of inputs chosen on either side of a rounding or unit boundary
 * and print the input when a case fails. Day and clock tests pass the instant and the time zone
 * explicitly, and the day tests pass the current time as well, so results do not depend on when or
 * where they run.
 */
#include "KorvaneUploadText/UploadText.h"
#include "UploadPresenterFixtures.h"
#include "testing/CommaDecimalLocale.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace korvane;
using namespace korvane::testing::presenter;

namespace {

TEST(UploadText, NumbersIgnoreTheProcessLocale) {
    korvane::testing::CommaDecimalLocale german;
    // The expected strings below use a decimal point, so without the comma locale they would pass
    // and prove nothing.
    ASSERT_TRUE(german.available()) << "could not compile the de_DE locale";
    EXPECT_EQ(UploadText::count(1234, "file", std::nullopt, UploadText::locale()), "1,234 files");
    EXPECT_EQ(UploadText::bytes(1250), "1.3 KB");
    EXPECT_EQ(UploadText::bytes(99'940), "99.9 KB");
    EXPECT_EQ(UploadText::decimal(2.5), "2.5");
}

// Negative sizes and NaN read as 0 B. One decimal is kept below 100 of a unit, so 99,960 gives
// 100.0 KB but 100,000 gives 100 KB. At 999,500 the rounded figure would be 1000 KB, so the unit
// moves up to 1.0 MB, whereas 999.6 stays in bytes as 1000 B. TB is the last unit, and larger
// sizes just grow in digits.
TEST(UploadText, SizesInDecimalUnitsWithHalvesUp) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double bytes;
        const char* text;
    } cases[] = {
        {0, "0 B"},          {-5, "0 B"},         {nan, "0 B"},
        {0.5, "1 B"},        {999, "999 B"},      {999.4, "999 B"},
        {999.6, "1000 B"},   {1000, "1.0 KB"},    {1250, "1.3 KB"},
        {1350, "1.4 KB"},    {99'940, "99.9 KB"}, {99'960, "100.0 KB"},
        {100'000, "100 KB"}, {123'456, "123 KB"}, {999'499, "999 KB"},
        {999'500, "1.0 MB"}, {999'999, "1.0 MB"}, {1'500'000'000, "1.5 GB"},
        {1e15, "1000 TB"},   {5e15, "5000 TB"},   {1e30, "1000000000000000000 TB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UploadText::bytes(c.bytes), c.text) << c.bytes;
    }
    EXPECT_EQ(UploadText::bytes(std::int64_t{1'200'000'000}), "1.2 GB");
    EXPECT_EQ(UploadText::bytes(std::int64_t{67'953'349}), "68.0 MB");
    // The largest 64-bit value, about 9.22e18 bytes, divided by 1e12 leaves 9223372 whole
    // terabytes.
    EXPECT_EQ(UploadText::bytes(std::numeric_limits<std::int64_t>::max()), "9223372 TB");
}

// 0.25 is exact in binary and goes up to 0.3, where rounding half to even would give 0.2. The
// double nearest to 9.95 lies just below it, so it is no tie and gives 9.9.
TEST(UploadText, OneDecimalRoundsExactTiesUp) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "0.0"},    {0.05, "0.1"}, {0.25, "0.3"},   {0.5, "0.5"},     {1.25, "1.3"},   {1.75, "1.8"},
        {2.75, "2.8"}, {9.95, "9.9"}, {99.94, "99.9"}, {99.96, "100.0"}, {12.34, "12.3"}, {99.75, "99.8"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UploadText::decimal(c.value), c.text) << c.value;
    }
}

TEST(UploadText, TimeLeftAndDurations) {
    // Minutes are rounded up: 61 seconds is about 2 min, and 3541 seconds becomes 60 minutes,
    // shown as 1 hr. 7500 seconds is 125 minutes, or 2 hr 5 min. Zero minutes are dropped, and
    // hours are not turned into days.
    const std::pair<double, const char*> etas[] = {
        {-10, "less than a minute left"}, {0, "less than a minute left"}, {59.9, "less than a minute left"},
        {60, "about 1 min left"},         {61, "about 2 min left"},       {240, "about 4 min left"},
        {3540, "about 59 min left"},      {3541, "about 1 hr left"},      {3600, "about 1 hr left"},
        {7500, "about 2 hr 5 min left"},  {360'000, "about 100 hr left"},
    };
    for (const auto& [seconds, text] : etas) {
        EXPECT_EQ(UploadText::eta(seconds), text) << seconds;
    }
    // Rounded to the nearest second before splitting, so 59.5 carries into 1:00 and 3599.5 into
    // 1:00:00. The hour appears only when needed, and negative values read 0:00.
    const std::pair<double, const char*> durations[] = {
        {0, "0:00"},       {7, "0:07"},         {59.4, "0:59"},    {59.5, "1:00"}, {750, "12:30"},
        {3599.4, "59:59"}, {3599.5, "1:00:00"}, {3723, "1:02:03"}, {-3, "0:00"},   {36'000, "10:00:00"},
    };
    for (const auto& [seconds, text] : durations) {
        EXPECT_EQ(UploadText::duration(seconds), text) << seconds;
    }
    EXPECT_EQ(UploadText::twoDigits(7), "07");
    EXPECT_EQ(UploadText::twoDigits(0), "00");
    EXPECT_EQ(UploadText::twoDigits(10), "10");
}

// Swapping width and height gives the same label, so upright video is named like wide video. A
// size without a name is written out as width × height.
TEST(UploadText, ResolutionsByLongerAndShorterSide) {
    const struct {
        std::int64_t width, height;
        const char* label;
    } cases[] = {
        {7680, 4320, "8K"},  {6144, 3160, "6K"},         {5120, 2880, "5K"},    {3840, 2160, "4K"},
        {2160, 3840, "4K"},  {2704, 1520, "2.7K"},       {1920, 1080, "1080p"}, {1080, 1920, "1080p"},
        {1280, 720, "720p"}, {640, 480, "640\u00d7480"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UploadText::resolution(c.width, c.height), c.label) << c.width << "x" << c.height;
    }
}

// Days are compared by date in the zone, not by elapsed seconds. On the 25-hour day the two
// instants are 89,880 seconds apart, more than 24 hours, and still read Today; two minutes across
// midnight read Yesterday.
TEST(UploadText, DaysCountCalendarDaysInTheZone) {
    const struct {
        std::int64_t date, now;
        const char* day;
    } cases[] = {
        // An ordinary day.
        {1717711260, friday1600, "Today"},            // 00:01 the same day
        {1717711140, friday1600, "Yesterday"},        // 23:59 the day before
        {1717571100, friday1600, "Wednesday 5 June"}, // two days back
        {1717833600, friday1600, "Saturday 8 June"},  // tomorrow is not today
        {1709463600, friday1600, "Sunday 3 March"},   // the year is never written
        // The 23-hour day when summer time starts (31 March 2024).
        {1711839660, 1711918800, "Today"},     // 00:01, now 23:00
        {1711922340, 1711922460, "Yesterday"}, // 23:59, now 00:01 the next day
        // The 25-hour day when it ends (27 October 2024).
        {1729980060, 1730069940, "Today"},     // 00:01, now 23:59
        {1730069940, 1730070060, "Yesterday"}, // 23:59, now 00:01 the next day
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UploadText::day(at(c.date), at(c.now), berlin()), c.day) << c.date;
    }
    // The same instants are other days in another zone.
    const auto tokyo = *Text::TimeZone::named("Asia/Tokyo");
    // 23:59 in Berlin is 06:59 the next morning in Tokyo, where the current time is 23:00 on that
    // same date.
    EXPECT_EQ(UploadText::day(at(1717711140), at(friday1600), tokyo), "Today");
}

TEST(UploadText, ClockTimesInTheZone) {
    EXPECT_EQ(UploadText::time(at(1717571100), berlin()), "09:05");
    EXPECT_EQ(UploadText::time(at(1717710000), berlin()), "23:40");
    EXPECT_EQ(UploadText::time(at(1717710000), *Text::TimeZone::named("UTC")), "21:40");
    EXPECT_EQ(UploadText::dateTime(at(1717761900), at(friday1600), berlin()), "Today 14:05");
    // With the current time moved three days on, the day is written as weekday and date in front
    // of the clock time.
    EXPECT_EQ(UploadText::dateTime(at(1717745400), at(friday1600 + 3 * 86'400), berlin()),
              "Friday 7 June 09:30");
}

} // namespace
