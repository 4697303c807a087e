/*
 * Splits an instant into a calendar day and a time of day and prints both as UTC, with no time
 * zone lookup.
 */
#include "KorvaneHome/text/ISO8601Timestamp.h"

#include <cstdio>

namespace korvane::ISO8601Timestamp {

std::string string(std::chrono::system_clock::time_point date) {
    using namespace std::chrono;
    // Floored, not rounded: 0.9999 s past a second stays in that second.
    const auto milliseconds = floor<std::chrono::milliseconds>(date.time_since_epoch());
    // Flooring also keeps instants before 1970 right: -1 ms falls in day -1 and leaves 86399999
    // ms, printed as 1969-12-31T23:59:59.999Z.
    const auto day = floor<days>(milliseconds);
    const year_month_day calendar{sys_days(day)};
    const hh_mm_ss<std::chrono::milliseconds> time(milliseconds - day);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(calendar.year()),
                  static_cast<unsigned>(calendar.month()), static_cast<unsigned>(calendar.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
    return text;
}

} // namespace korvane::ISO8601Timestamp
