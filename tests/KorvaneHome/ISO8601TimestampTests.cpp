/*
 * Checks that ISO8601Timestamp::string gives UTC text with three fraction digits, comparing whole
 * strings for time points around the epoch and a leap day.
 */
#include "KorvaneHome/text/ISO8601Timestamp.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

using Date = std::chrono::system_clock::time_point;

Date at(std::int64_t milliseconds) {
    return Date(std::chrono::milliseconds(milliseconds));
}

} // namespace

TEST(ISO8601Timestamp, UTCWithFlooredMilliseconds) {
    using namespace std::chrono;
    // Microseconds are cut toward the past: 999900 µs stays at .999, where rounding would carry
    // into the next second.
    const std::pair<Date, std::string> cases[] = {
        {at(1741064767089), "2025-03-04T05:06:07.089Z"},
        {Date(seconds(1741064767) + microseconds(999900)), "2025-03-04T05:06:07.999Z"},
        {at(0), "1970-01-01T00:00:00.000Z"},
        {at(-1), "1969-12-31T23:59:59.999Z"},
        {at(951782400000), "2000-02-29T00:00:00.000Z"},
    };
    for (const auto& [date, text] : cases) {
        EXPECT_EQ(ISO8601Timestamp::string(date), text);
    }
}
