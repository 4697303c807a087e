#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::Text {

class Locale;

// The fields of an instant on the Gregorian calendar in one time zone.
struct GregorianFields {
    int year = 0;
    int month = 0;   // 1 is January
    int day = 0;     // of the month, from 1
    int weekday = 0; // 1 is Sunday, 7 Saturday
    int hour = 0;    // 0 to 23
    int minute = 0;
    int second = 0;

    bool operator==(const GregorianFields&) const = default;
};

// Where one calendar field stands in a written date, in UTF-16 code units (QString's and the
// text fields' positions) from the start of the text: [begin, end).
struct DateTextField {
    enum class Kind { year, month, day, other };
    Kind kind = Kind::other;
    int begin = 0;
    int end = 0;

    bool operator==(const DateTextField&) const = default;
};

// A date as `TimeZone::formatted` writes it, with where its fields stand.
struct FieldedDateText {
    std::string text;
    std::vector<DateTextField> fields; // in the order they stand in the text
};

// A time zone with its daylight-saving rules, named by its identifier ("Europe/Berlin"). Copies
// share one immutable zone; any thread may use it at the same time.
class TimeZone {
public:
    using Instant = std::chrono::system_clock::time_point;

    // A zone of the database ("Europe/Berlin") or a fixed offset ("GMT+05:30"); none for an
    // identifier that is neither.
    static std::optional<TimeZone> named(std::string_view identifier);
    // The zone the process runs in (TZ, else the system's setting), read once by ICU.
    static TimeZone current();
    static TimeZone utc();

    const std::string& identifier() const noexcept { return identifier_; }

    // None only when the calendar could not be made.
    std::optional<GregorianFields> gregorianFields(Instant instant) const;
    // The first instant of the calendar day that holds the instant, in this zone: midnight, or
    // the first moment after it on a day whose midnight a clock change skips. None only when the
    // calendar could not be made.
    std::optional<Instant> startOfDay(Instant instant) const;
    // The first instant of the Gregorian day year-month-day in this zone, with the same rule for
    // a skipped midnight. None for a date the calendar does not have (month 13, February 30).
    std::optional<Instant> startOfDay(int year, int month, int day) const;
    // The instant `days` calendar days later in this zone: the same wall time, so a day across a
    // clock change lasts 23 or 25 hours. None only when the calendar could not be made.
    std::optional<Instant> addingDays(Instant instant, int days) const;
    // The wall time hour:minute:second on the calendar day of the instant in this zone: the next
    // existing moment where a clock change skips it, the first where one repeats it. None only
    // when the calendar could not be made.
    std::optional<Instant> wallTime(Instant dayOf, int hour, int minute, int second) const;
    // Offset from UTC at the instant, standard and daylight-saving parts together, in seconds.
    std::optional<int> offsetSeconds(Instant instant) const;
    // A zone of the fixed offset, in whole seconds east of UTC ("GMT+02:00"); none beyond ±18 h.
    static std::optional<TimeZone> fixedOffset(int secondsEast);

    // The instant's time alone in the locale's short time style: "6:34 AM" in en_US, "06:34" in
    // en_GB. None only when the formatter could not be made.
    std::optional<std::string> shortTime(Instant instant, const Locale& locale) const;

    // The instant's month, in its wide form, and year as the locale writes them together on
    // the Gregorian calendar in this zone: "March 2026" in en_US, "März 2026" in de_DE. None only
    // when the formatter could not be made.
    std::optional<std::string> monthAndYear(Instant instant, const Locale& locale) const;
    // The instant in the locale's own pattern for a date skeleton (the fields wanted, in ICU's
    // letters: "yMMMd", "EEEEMMMMd", "yMd"), on the Gregorian calendar in this zone, with no
    // capitalisation context: "Mar 9, 2024" for "yMMMd" in en_US, "9. März 2024" in de_DE. None
    // only when the formatter could not be made. The locale's pattern for a skeleton is looked up
    // once per process (finding it loads the locale's whole pattern data); any thread may ask.
    std::optional<std::string> formatted(Instant instant, const Locale& locale,
                                         std::string_view skeleton) const;
    // The same text with the place of each of its fields, so that an editor can tell which part
    // of the date the caret stands in. None only when the formatter could not be made.
    std::optional<FieldedDateText> formattedWithFields(Instant instant, const Locale& locale,
                                                       std::string_view skeleton) const;

    // The instant that a whole text gives when read with an exact date pattern (ICU's letters:
    // "EEE, dd MMM yyyy HH:mm:ss Z") in the locale on the Gregorian calendar, strictly, fields the
    // pattern lacks taken in this zone and a zone in the text taking precedence. None when the
    // text does not match the pattern to its end.
    std::optional<Instant> parsed(std::string_view text, const Locale& locale,
                                  std::string_view pattern) const;

    // The span from `start` to `end` in the locale's interval pattern for a skeleton, which
    // writes the fields both ends share once: "Mar 9 – 12, 2024" for "yMMMd" in en_US. None only
    // when the formatter could not be made.
    std::optional<std::string> formattedInterval(Instant start, Instant end, const Locale& locale,
                                                 std::string_view skeleton) const;

    bool operator==(const TimeZone& other) const noexcept { return identifier_ == other.identifier_; }

private:
    struct State;
    TimeZone(std::string identifier, std::shared_ptr<const State> state);
    std::string identifier_;
    std::shared_ptr<const State> state_;
};

} // namespace korvane::Text
