/*
 * Writes instants as UTC text and filters out recorded dates that are too old or too far ahead of
 * a given now.
 */
#include "KorvaneCore/upload/RecordedTime.h"

#include <charconv>

namespace korvane {

namespace {

void appendPadded(std::string& out, long long value, int width) {
    char buffer[24];
    // The magnitude is converted without its sign so that zeros can go between the two: -5 at
    // width 4 becomes "-0005". A value longer than the width is written whole.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value < 0 ? -value : value);
    std::string digits(buffer, end);
    if (value < 0) {
        out.push_back('-');
    }
    if (static_cast<int>(digits.size()) < width) {
        out.append(static_cast<std::size_t>(width) - digits.size(), '0');
    }
    out += digits;
}

} // namespace

RecordedTime::Date RecordedTime::earliest() {
    return Date(std::chrono::seconds(631152000));
}

std::string RecordedTime::format(Date date) {
    using namespace std::chrono;
    // floor rounds towards the past, which keeps the time of day non-negative before 1970: one
    // second before the epoch falls on 1969-12-31 at 23:59:59.
    auto seconds = floor<std::chrono::seconds>(date);
    auto days = floor<std::chrono::days>(seconds);
    year_month_day ymd{days};
    hh_mm_ss<std::chrono::seconds> time{seconds - days};
    std::string out;
    appendPadded(out, int(ymd.year()), 4);
    out += '-';
    appendPadded(out, unsigned(ymd.month()), 2);
    out += '-';
    appendPadded(out, unsigned(ymd.day()), 2);
    out += 'T';
    appendPadded(out, time.hours().count(), 2);
    out += ':';
    appendPadded(out, time.minutes().count(), 2);
    out += ':';
    appendPadded(out, time.seconds().count(), 2);
    out += 'Z';
    return out;
}

std::optional<RecordedTime::Date> RecordedTime::plausibleDate(std::optional<Date> date, Date now) {
    if (!date || *date < earliest() || *date > now + std::chrono::hours(24)) {
        return std::nullopt;
    }
    return date;
}

} // namespace korvane
