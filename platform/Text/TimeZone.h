#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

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

// A time zone with its daylight-saving rules, named by its identifier ("Europe/Berlin"). Copies
// share one immutable zone; any thread may use it at the same time.
class TimeZone {
public:
    using Instant = std::chrono::system_clock::time_point;

    // None for an identifier the zone database does not know.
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

    // The instant's month, in its wide form, and year as the locale writes them together on
    // the Gregorian calendar in this zone: "March 2026" in en_US, "März 2026" in de_DE. None only
    // when the formatter could not be made.
    std::optional<std::string> monthAndYear(Instant instant, const Locale& locale) const;
    // The instant as the locale writes the fields of an ICU skeleton ("MMMd", "yMMMd") on the
    // Gregorian calendar in this zone: "Mar 5" and "Mar 5, 2023" in en_US, "5. März" in de_DE.
    // None only when the formatter could not be made.
    std::optional<std::string> formatted(Instant instant, const Locale& locale,
                                         std::u16string_view skeleton) const;

    bool operator==(const TimeZone& other) const noexcept { return identifier_ == other.identifier_; }

private:
    struct State;
    TimeZone(std::string identifier, std::shared_ptr<const State> state);
    std::string identifier_;
    std::shared_ptr<const State> state_;
};

} // namespace korvane::Text
