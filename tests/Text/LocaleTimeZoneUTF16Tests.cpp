#include "Text/Locale.h"
#include "Text/TimeZone.h"
#include "Text/UTF16.h"

#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace korvane;
using namespace std::chrono;

namespace {

system_clock::time_point at(std::int64_t unixSeconds) {
    return system_clock::time_point(seconds(unixSeconds));
}

TEST(Locale, GroupsIntegersTheLocalesWay) {
    const auto english = Text::Locale::named("en_US");
    const auto german = Text::Locale::named("de_DE");
    const auto swiss = Text::Locale::named("de_CH");
    const struct {
        std::int64_t value;
        std::string english, german, swiss;
    } cases[] = {
        {0, "0", "0", "0"},
        {999, "999", "999", "999"},
        {1234, "1,234", "1.234", "1\u2019234"},
        {-1234567, "-1,234,567", "-1.234.567", "-1\u2019234\u2019567"},
        {std::numeric_limits<std::int64_t>::max(), "9,223,372,036,854,775,807", "9.223.372.036.854.775.807",
         "9\u2019223\u2019372\u2019036\u2019854\u2019775\u2019807"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(english.groupedInteger(c.value), c.english);
        EXPECT_EQ(german.groupedInteger(c.value), c.german);
        EXPECT_EQ(swiss.groupedInteger(c.value), c.swiss);
    }
    EXPECT_EQ(english.identifier(), "en_US");
    EXPECT_EQ(english, Text::Locale::named("en_US"));
}

TEST(Locale, WritesDecimalsWithTheLocalesMarksAndHalvesUp) {
    const auto english = Text::Locale::named("en_US");
    const auto german = Text::Locale::named("de_DE");
    const struct {
        double value;
        int digits;
        std::string english, german;
    } cases[] = {
        {1536.25, 1, "1,536.3", "1.536,3"},
        {1.25, 1, "1.3", "1,3"}, // a true tie in decimal goes up, not to the even neighbour
        {1.05, 1, "1.1", "1,1"},
        {2.0, 1, "2", "2"}, // a zero fraction is dropped
        {9.96, 1, "10", "10"},
        {0.5, 0, "1", "1"},
        {-1.25, 1, "-1.3", "-1,3"},
        {std::numeric_limits<double>::quiet_NaN(), 1, "0", "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(english.decimal(c.value, c.digits), c.english) << c.value;
        EXPECT_EQ(german.decimal(c.value, c.digits), c.german) << c.value;
    }
}

TEST(TimeZone, KnowsZonesByIdentifierOnly) {
    EXPECT_TRUE(Text::TimeZone::named("Europe/Berlin"));
    EXPECT_TRUE(Text::TimeZone::named("UTC"));
    EXPECT_FALSE(Text::TimeZone::named("Mars/Olympus_Mons"));
    EXPECT_FALSE(Text::TimeZone::named(""));
    EXPECT_EQ(Text::TimeZone::named("America/New_York")->identifier(), "America/New_York");
    EXPECT_FALSE(Text::TimeZone::current().identifier().empty());
}

TEST(TimeZone, GregorianFieldsFollowTheZonesOffsets) {
    const auto berlin = *Text::TimeZone::named("Europe/Berlin");
    const auto tokyo = *Text::TimeZone::named("Asia/Tokyo");
    // 2024-03-31 00:59:59 UTC, the second before Berlin springs forward from 02:00 to 03:00.
    const auto beforeSpring = at(1711846799);
    EXPECT_EQ(berlin.gregorianFields(beforeSpring), (Text::GregorianFields{2024, 3, 31, 1, 1, 59, 59}));
    EXPECT_EQ(berlin.gregorianFields(beforeSpring + seconds(1)),
              (Text::GregorianFields{2024, 3, 31, 1, 3, 0, 0}));
    EXPECT_EQ(tokyo.gregorianFields(beforeSpring), (Text::GregorianFields{2024, 3, 31, 1, 9, 59, 59}));
    // 2024-06-07 23:30 UTC is already Saturday the 8th in Berlin (summer time).
    EXPECT_EQ(berlin.gregorianFields(at(1717803000)), (Text::GregorianFields{2024, 6, 8, 7, 1, 30, 0}));
    EXPECT_EQ(Text::TimeZone::utc().gregorianFields(at(1717803000)),
              (Text::GregorianFields{2024, 6, 7, 6, 23, 30, 0}));
}

// The fields agree with the zone's calendar wherever it is Gregorian: the day they name starts
// where the calendar starts the instant's day, and their wall time is the instant's (or the other
// pass through an hour a clock change repeats), in zones of whole, half and quarter hours, with
// half-hour summer time, south of the equator, before 1970 and far ahead (the clock's instants
// reach from 1678 to 2262).
TEST(TimeZone, GregorianFieldsAgreeWithTheZonesCalendar) {
    const auto english = Text::Locale::named("en_US");
    std::mt19937_64 random(20261229);
    for (const char* name : {"Europe/Berlin", "America/New_York", "Australia/Lord_Howe", "Asia/Kathmandu",
                             "Pacific/Chatham", "America/Santiago", "Asia/Tokyo", "UTC"}) {
        const auto zone = *Text::TimeZone::named(name);
        std::vector<std::int64_t> moments{-1, 0, 951782400 /* 2000-02-29 */, -8520336000 /* 1700-01-01 */,
                                          8836704000 /* 2250-01-01 */};
        for (int i = 0; i < 400; ++i) {
            moments.push_back(std::uniform_int_distribution<std::int64_t>(-8520336000, 8836704000)(random));
        }
        for (const std::int64_t moment : moments) {
            const auto instant = at(moment) + milliseconds(moment % 7 * 111);
            const auto fields = zone.gregorianFields(instant);
            ASSERT_TRUE(fields) << name << " " << moment;
            EXPECT_EQ(zone.startOfDay(fields->year, fields->month, fields->day), zone.startOfDay(instant))
                << name << " " << moment;
            const auto wall = zone.wallTime(instant, fields->hour, fields->minute, fields->second);
            ASSERT_TRUE(wall) << name << " " << moment;
            const auto whole = floor<seconds>(instant);
            EXPECT_TRUE(*wall == whole || zone.offsetSeconds(*wall) != zone.offsetSeconds(whole))
                << name << " " << moment;
            static constexpr const char* names[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                    "Thursday", "Friday", "Saturday"};
            ASSERT_TRUE(fields->weekday >= 1 && fields->weekday <= 7) << name << " " << moment;
            EXPECT_EQ(zone.formatted(instant, english, "EEEE"), names[fields->weekday - 1])
                << name << " " << moment;
        }
    }
}

TEST(TimeZone, DaysStartAtLocalMidnightAcrossClockChanges) {
    const auto berlin = *Text::TimeZone::named("Europe/Berlin");
    // The 23-hour day: 2024-03-31 starts at 23:00 UTC the day before and ends 23 hours later.
    const auto springDay = at(1711839600);
    EXPECT_EQ(berlin.startOfDay(at(1711886400)), springDay); // 14:00 local
    EXPECT_EQ(berlin.startOfDay(springDay + hours(23) - seconds(1)), springDay);
    EXPECT_EQ(berlin.startOfDay(springDay + hours(23)), springDay + hours(23));
    // The 25-hour day: 2024-10-27 starts at 22:00 UTC the day before.
    const auto autumnDay = at(1729980000);
    EXPECT_EQ(berlin.startOfDay(autumnDay + hours(25) - seconds(1)), autumnDay);
    EXPECT_EQ(berlin.startOfDay(autumnDay + hours(25)), autumnDay + hours(25));
    // A day whose midnight is skipped (Santiago springs from 00:00 to 01:00 on 2024-09-08) starts at
    // the first moment that exists: 04:00 UTC, 01:00 local.
    const auto santiago = *Text::TimeZone::named("America/Santiago");
    EXPECT_EQ(santiago.startOfDay(at(1725811200)), at(1725768000)); // 12:00 local, 16:00 UTC
    // Sub-millisecond parts of an instant do not move the day.
    EXPECT_EQ(berlin.startOfDay(springDay + nanoseconds(999'999)), springDay);
    // A date picker's last day lies beyond what an instant can hold: no start, never a wrapped one.
    EXPECT_TRUE(berlin.startOfDay(2261, 12, 31));
    EXPECT_FALSE(berlin.startOfDay(9999, 12, 31));
    EXPECT_FALSE(berlin.startOfDay(1000, 1, 1));
}

TEST(TimeZone, WritesMonthAndYearAsTheLocaleDoesOnTheZonesDay) {
    // 23:30 UTC on the last day of March is already April in Berlin.
    const auto instant = sys_days(year(2026) / 3 / 31) + 23h + 30min;
    const auto utc = Text::TimeZone::utc();
    const auto berlin = *Text::TimeZone::named("Europe/Berlin");
    EXPECT_EQ(utc.monthAndYear(instant, Text::Locale::named("en_US")), "March 2026");
    EXPECT_EQ(berlin.monthAndYear(instant, Text::Locale::named("en_US")), "April 2026");
    EXPECT_EQ(utc.monthAndYear(instant, Text::Locale::named("de_DE")), "März 2026");
}

TEST(UTF16, CountsAndCutsByCodeUnits) {
    const std::string emoji = "\U0001F600"; // two units
    const std::string text = "ab" + emoji + "c\u00e9";
    EXPECT_EQ(Text::utf16Length(""), 0u);
    EXPECT_EQ(Text::utf16Length(text), 6u);
    EXPECT_EQ(Text::utf16Length("\xff\xfe"), 2u); // each bad byte reads as one U+FFFD
    const struct {
        std::size_t offset, length;
        std::string slice;
    } cases[] = {
        {0, 2, "ab"},
        {0, 4, "ab" + emoji},
        {0, 3, "ab\ufffd"},      // the emoji's high half
        {3, 3, "\ufffdc\u00e9"}, // its low half
        {3, 1, "\ufffd"},
        {2, 2, emoji},
        {4, 100, "c\u00e9"}, // clamped to the end
        {6, 2, ""},
        {1, 0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text::utf16Slice(text, c.offset, c.length), c.slice) << c.offset << "+" << c.length;
    }
    EXPECT_EQ(Text::utf16Slice("a\xffz", 0, 3), "a\ufffdz");
    EXPECT_EQ(Text::utf16Slice("a", 0, std::numeric_limits<std::size_t>::max()), "a");
}

} // namespace
