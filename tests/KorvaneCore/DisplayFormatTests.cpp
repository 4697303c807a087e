/*
 * Pins down the exact text of the display formatters for byte counts, clip lengths, dates and
 * photo counts. The tests call free functions that take the locale, and for dates the zone, as
 * arguments, so the expected strings are written out for a fixed locale instead of the machine's
 * own. Bad numbers such as NaN, infinity and negatives are expected to come out as a zero text.
 */
#include "KorvaneCore/format/DisplayFormat.h"
#include "Text/Locale.h"
#include "Text/TimeZone.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace korvane;
using namespace korvane::DisplayFormat;

namespace {

// The unit is picked by dividing by 1024 before the one-decimal rounding: 1536 / 1024 = 1.5 gives
// "1.5 KB", and a trailing ".0" is dropped, so 1048576 gives "1 MB".
TEST(DisplayFormat, ByteCountsInStepsOf1024WithTheLocalesSeparators) {
    const auto english = Text::Locale::named("en_US");
    const auto german = Text::Locale::named("de_DE");
    const struct {
        double bytes;
        const char* english;
        const char* german;
    } cases[] = {
        {1536, "1.5 KB", "1,5 KB"},
        {1048576, "1 MB", "1 MB"},
        {1023, "1,023 B", "1.023 B"},
        {1, "1 B", "1 B"},
        {1024, "1 KB", "1 KB"},
        // Halves go away from zero: 1.25 KB is 1280 bytes.
        {1280, "1.3 KB", "1,3 KB"},
        {5.5 * 1024 * 1024 * 1024, "5.5 GB", "5,5 GB"},
        // Past terabytes the unit stays TB.
        {2048.0 * 1024 * 1024 * 1024 * 1024, "2,048 TB", "2.048 TB"},
        {5.0 * 1024 * 1024 * 1024 * 1024 * 1024, "5,120 TB", "5.120 TB"},
        // Rounding never carries into the next unit.
        {1023.96 * 1024, "1,024 KB", "1.024 KB"},
        {0.4, "0 B", "0 B"},
        {0, "0 B", "0 B"},
        {-5, "0 B", "0 B"},
        {-1, "0 B", "0 B"},
        {std::numeric_limits<double>::infinity(), "0 B", "0 B"},
        {std::nan(""), "0 B", "0 B"},
    };
    for (const auto& c : cases) {
        // The raw number is streamed into the message because the rows carry no label of their
        // own.
        EXPECT_EQ(formatByteCount(c.bytes, english), c.english) << c.bytes;
        EXPECT_EQ(formatByteCount(c.bytes, german), c.german) << c.bytes;
    }
}

// Seconds are rounded first and split afterwards, so 59.5 becomes 60 and prints as "1:00", not
// "0:60". The hour field appears from 3600 rounded seconds on: 3723 = 3600 + 2 * 60 + 3 gives
// "1:02:03", while 3599.4 stays "59:59".
TEST(DisplayFormat, ClockDurations) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "0:00"},         {59.5, "1:00"},         {59.49, "0:59"},
        {187, "3:07"},       {3723, "1:02:03"},      {65, "1:05"},
        {3725, "1:02:05"},   {3599.6, "1:00:00"},    {-12, "0:00"},
        {3599.4, "59:59"},   {3599.5, "1:00:00"},    {-3, "0:00"},
        {36000, "10:00:00"}, {std::nan(""), "0:00"}, {std::numeric_limits<double>::infinity(), "0:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatClockDuration(c.seconds), c.text) << c.seconds;
    }
    // A length beyond any clip still writes digits rather than failing.
    EXPECT_FALSE(formatClockDuration(1e300).empty());
}

// Two digits are a minimum width: 7 is padded, but 123 passes through uncut.
TEST(DisplayFormat, TwoDigits) {
    EXPECT_EQ(twoDigits(0), "00");
    EXPECT_EQ(twoDigits(7), "07");
    EXPECT_EQ(twoDigits(10), "10");
    EXPECT_EQ(twoDigits(123), "123");
}

TEST(DisplayFormat, NumericDatesInTheLocalesOrderAndTheZonesDay) {
    using namespace std::chrono;
    // 2025-01-31 23:30 UTC is already February 1st in Berlin.
    const system_clock::time_point lateJanuary31{seconds(1738366200)};
    const auto berlin = Text::TimeZone::named("Europe/Berlin");
    // Stops the test here if the zone lookup found nothing, since berlin is dereferenced below.
    ASSERT_TRUE(berlin);
    EXPECT_EQ(formatNumericDate(lateJanuary31, Text::TimeZone::utc(), Text::Locale::named("en_US")),
              "1/31/2025");
    EXPECT_EQ(formatNumericDate(lateJanuary31, Text::TimeZone::utc(), Text::Locale::named("de_DE")),
              "31.1.2025");
    EXPECT_EQ(formatNumericDate(lateJanuary31, *berlin, Text::Locale::named("en_US")), "2/1/2025");
}

// The locale changes the digit grouping while the noun stays English, and the singular is for
// exactly 1, so zero takes the plural.
TEST(DisplayFormat, PhotoCounts) {
    const auto english = Text::Locale::named("en_US");
    const auto german = Text::Locale::named("de_DE");
    EXPECT_EQ(formatPhotoCount(1, english), "1 photo");
    EXPECT_EQ(formatPhotoCount(0, english), "0 photos");
    EXPECT_EQ(formatPhotoCount(2, english), "2 photos");
    EXPECT_EQ(formatPhotoCount(1234, english), "1,234 photos");
    EXPECT_EQ(formatPhotoCount(1234, german), "1.234 photos");
    EXPECT_EQ(formatPhotoCount(1, german), "1 photo");
}

} // namespace
