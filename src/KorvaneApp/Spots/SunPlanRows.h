#pragma once

#include "KorvaneCore/sun/SunPlanner.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::Text {
class Locale;
}

namespace korvane {

// One labelled line of a day's sun plan; golden rows are drawn in the golden accent.
struct SunPlanRow {
    std::string label;
    std::string value;
    bool golden = false;

    bool operator==(const SunPlanRow&) const = default;
};

// The plan table in its fixed order, leaving out the events the day does not have. Times are in
// the day's own zone, not the user's.
std::vector<SunPlanRow> sunPlanRows(const SunDay& day, const Text::Locale& locale);
// "07:12 · 118° ESE", the time alone without an azimuth, none without an instant.
std::optional<std::string> sunEventText(const std::optional<SunInstant>& at,
                                        const std::optional<double>& azimuth, const Text::TimeZone& zone,
                                        const Text::Locale& locale);
// "Today, 5 Mar", "Tomorrow, …", "Yesterday, …", else weekday, day and month.
std::string sunDayTitle(const SunDay& day, std::string_view today, const Text::Locale& locale);
// "GMT", "GMT+1", "GMT+5:30", "GMT-9:30".
std::string gmtOffsetText(const Text::TimeZone& zone, SunInstant at);
// Which zone the times are in, when it is not obvious: none when the plan's offset equals the
// reference's at that instant, unless the zone is only an estimate.
std::optional<std::string> timeZoneNote(const Text::TimeZone& zone, bool isEstimate,
                                        const Text::TimeZone& reference, SunInstant at);
// "NNE" reads "north-northeast".
std::string spokenCompassPoint(std::string_view point);
// The sun arc's spoken description.
std::string sunPathDescription(const SunDay& day);

} // namespace korvane
