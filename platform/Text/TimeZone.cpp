/*
 * Answers questions about instants in a time zone through ICU: calendar fields, the start of a
 * day, wall times, offsets, and text in a locale. A `TimeZone` pairs an identifier with a shared,
 * constant ICU zone. Day arithmetic makes a calendar for the call, sets how skipped and repeated
 * wall times resolve, and turns the result back into an instant. Formatting by skeleton goes from
 * a pattern table shared by the process under a mutex to a small cache of formatters in each
 * thread. Failures that ICU reports on these ways come back as an empty optional.
 */
#include "Text/TimeZone.h"

#include "Text/Locale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <unicode/dtintrv.h>
#include <unicode/dtitvfmt.h>
#include <unicode/dtptngen.h>
#include <unicode/fpositer.h>
#include <unicode/gregocal.h>
#include <unicode/simpletz.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>
#include <vector>

namespace korvane::Text {

// ICU zones are read-only once made; each question clones the zone into a calendar of its own,
// because a calendar is what must not be shared between threads.
struct TimeZone::State {
    std::unique_ptr<icu::TimeZone> zone;
};

namespace {

std::string identifierOf(const icu::TimeZone& zone) {
    icu::UnicodeString id;
    zone.getID(id);
    std::string out;
    id.toUTF8String(out);
    return out;
}

// ICU counts time in milliseconds since 1970 as a double. Rounding down, as `calendarAt` does,
// keeps all the methods on the same millisecond.
UDate udateOf(TimeZone::Instant instant) {
    return static_cast<UDate>(
        std::chrono::floor<std::chrono::milliseconds>(instant.time_since_epoch()).count());
}

// Gives a calendar of the caller's own, set to the instant, or null when ICU fails. The
// constructor copies the zone, so the shared one is never changed.
std::unique_ptr<icu::GregorianCalendar> calendarAt(const icu::TimeZone& zone, TimeZone::Instant instant) {
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = std::make_unique<icu::GregorianCalendar>(zone, status);
    if (U_FAILURE(status)) {
        return nullptr;
    }
    // Rounded down, not toward zero: half a millisecond before 1970 becomes -1 and stays in 31
    // December, where truncation would give 0 and move it into the next day.
    const auto milliseconds =
        std::chrono::floor<std::chrono::milliseconds>(instant.time_since_epoch()).count();
    calendar->setTime(static_cast<UDate>(milliseconds), status);
    if (U_FAILURE(status)) {
        return nullptr;
    }
    return calendar;
}

} // namespace

TimeZone::TimeZone(std::string identifier, std::shared_ptr<const State> state)
    : identifier_(std::move(identifier))
    , state_(std::move(state)) {}

std::optional<TimeZone> TimeZone::named(std::string_view identifier) {
    const auto id = icu::UnicodeString::fromUTF8(
        icu::StringPiece(identifier.data(), static_cast<std::int32_t>(identifier.size())));
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(id));
    // ICU answers an unknown name with its "Etc/Unknown" zone (GMT) instead of failing.
    if (!zone || *zone == icu::TimeZone::getUnknown()) {
        return std::nullopt;
    }
    auto state = std::make_shared<State>(State{std::move(zone)});
    // Keeps the caller's spelling as the identifier rather than asking the zone for its own.
    // `fixedOffset` relies on this for its names.
    return TimeZone(std::string(identifier), std::move(state));
}

TimeZone TimeZone::current() {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    if (!zone) {
        return utc();
    }
    // The identifier is read before the zone is moved into the state; afterwards `zone` is null.
    std::string id = identifierOf(*zone);
    return TimeZone(std::move(id), std::make_shared<State>(State{std::move(zone)}));
}

TimeZone TimeZone::utc() {
    // ICU owns the zone that `getGMT` returns, so the state takes a clone that it may delete.
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::getGMT()->clone());
    return TimeZone("UTC", std::make_shared<State>(State{std::move(zone)}));
}

std::optional<GregorianFields> TimeZone::gregorianFields(Instant instant) const {
    // From the Gregorian calendar's first full year on, the fields are the civil date and time of
    // the instant moved by the zone's offset then: a lookup in the zone's rules rather than a
    // calendar made for each call, which a list of thousands of photos grouped by day pays for
    // each photo. Earlier instants take the calendar, whose days before its cutover are Julian.
    using namespace std::chrono;
    // January 1583 lies more than two months after the calendar's default cutover in October 1582,
    // so no zone's offset can carry an accepted instant back into Julian days.
    static const auto gregorianFromOn = sys_days(std::chrono::year(1583) / January / 1);
    if (floor<days>(instant) >= gregorianFromOn) {
        if (const auto offset = offsetSeconds(instant)) {
            // The sum is wall time written as if it were UTC, which lets the plain calendar types
            // split it without knowing the zone.
            const auto local = floor<seconds>(instant.time_since_epoch()) + seconds(*offset);
            // Rounding down also holds before 1970: one second before the epoch in UTC is day -1
            // with 86399 seconds left, which reads as 23:59:59 on 31 December 1969.
            const auto dayStart = floor<days>(local);
            const year_month_day date{sys_days(dayStart)};
            const hh_mm_ss<seconds> time{local - dayStart};
            GregorianFields fields;
            fields.year = static_cast<int>(date.year());
            fields.month = static_cast<int>(static_cast<unsigned>(date.month()));
            fields.day = static_cast<int>(static_cast<unsigned>(date.day()));
            // The encoding counts Sunday as 0 and ICU counts it as 1, so adding one makes both
            // ways agree: 1 January 1970, a Thursday, gives 5.
            fields.weekday = static_cast<int>(weekday(sys_days(dayStart)).c_encoding()) + 1;
            fields.hour = static_cast<int>(time.hours().count());
            fields.minute = static_cast<int>(time.minutes().count());
            fields.second = static_cast<int>(time.seconds().count());
            return fields;
        }
    }
    // Taken for early instants, and also when the offset could not be had.
    const auto calendar = calendarAt(*state_->zone, instant);
    if (!calendar) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    GregorianFields fields;
    // The extended year runs on through zero and below, so it needs no era beside it: 1 BC is 0.
    fields.year = calendar->get(UCAL_EXTENDED_YEAR, status);
    // ICU counts months from 0.
    fields.month = calendar->get(UCAL_MONTH, status) + 1;
    fields.day = calendar->get(UCAL_DATE, status);
    fields.weekday = calendar->get(UCAL_DAY_OF_WEEK, status);
    fields.hour = calendar->get(UCAL_HOUR_OF_DAY, status);
    fields.minute = calendar->get(UCAL_MINUTE, status);
    fields.second = calendar->get(UCAL_SECOND, status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return fields;
}

std::optional<TimeZone::Instant> TimeZone::startOfDay(Instant instant) const {
    const auto calendar = calendarAt(*state_->zone, instant);
    if (!calendar) {
        return std::nullopt;
    }
    // A day whose midnight a clock change skips starts at the first valid moment after it; one
    // whose midnight is repeated starts at the first of the two.
    calendar->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    // Setting a field only records it. The time is worked out in `getTime` below, which is why the
    // two options have to be in place by then.
    calendar->set(UCAL_HOUR_OF_DAY, 0);
    calendar->set(UCAL_MINUTE, 0);
    calendar->set(UCAL_SECOND, 0);
    calendar->set(UCAL_MILLISECOND, 0);
    UErrorCode status = U_ZERO_ERROR;
    const UDate start = calendar->getTime(status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return Instant(std::chrono::duration_cast<Instant::duration>(
        std::chrono::milliseconds(static_cast<std::int64_t>(std::llround(start)))));
}

namespace {

// Turns the calendar's fields into an instant. The fields are resolved in `getTime`, so a failure
// to do so shows up here and not where they were set.
std::optional<TimeZone::Instant> instantOf(icu::Calendar& calendar) {
    UErrorCode status = U_ZERO_ERROR;
    const UDate time = calendar.getTime(status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    // ICU reaches far wider than an instant does (about the years 1678 to 2261): a day beyond
    // that has no instant rather than a wrapped one.
    constexpr auto limit =
        std::chrono::duration_cast<std::chrono::milliseconds>(TimeZone::Instant::duration::max()).count();
    // The finite test has to stand beside the comparison: a NaN compares false with everything and
    // would otherwise reach the rounding and the cast.
    if (!std::isfinite(time) || std::fabs(time) >= static_cast<double>(limit)) {
        return std::nullopt;
    }
    return TimeZone::Instant(std::chrono::duration_cast<TimeZone::Instant::duration>(
        std::chrono::milliseconds(static_cast<std::int64_t>(std::llround(time)))));
}

} // namespace

std::optional<TimeZone::Instant> TimeZone::startOfDay(int year, int month, int day) const {
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(*state_->zone, status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    // The date is checked here rather than by a strict calendar, because a strict one also
    // refuses a midnight that a clock change skips, and that day must start at 01:00.
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is tested first, because it indexes the table. 29 February 2024 passes with 28 + 1
    // days, while the same date in 2023 is refused. The leap year comes from the calendar, so
    // years before its cutover follow the Julian rule.
    if (month < 1 || month > 12 || day < 1 ||
        day > days[month - 1] + (month == 2 && calendar.isLeapYear(year) ? 1 : 0)) {
        return std::nullopt;
    }
    calendar.setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    calendar.setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    // A new calendar holds the current time. Without this its milliseconds would stay in the
    // result, since the `set` below does not touch them.
    calendar.clear();
    // Year, month and day go in together with midnight; the month is moved to ICU's count from 0.
    calendar.set(year, month - 1, day, 0, 0, 0);
    return instantOf(calendar);
}

std::optional<TimeZone::Instant> TimeZone::addingDays(Instant instant, int days) const {
    const auto calendar = calendarAt(*state_->zone, instant);
    if (!calendar) {
        return std::nullopt;
    }
    calendar->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    UErrorCode status = U_ZERO_ERROR;
    // Moves the date rather than adding 24 hours each, so the wall time is kept: noon plus one day
    // is noon again, even when a clock change makes that 23 or 25 hours. A negative number goes
    // back.
    calendar->add(UCAL_DATE, days, status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return instantOf(*calendar);
}

std::optional<TimeZone::Instant> TimeZone::wallTime(Instant dayOf, int hour, int minute, int second) const {
    const auto calendar = calendarAt(*state_->zone, dayOf);
    if (!calendar) {
        return std::nullopt;
    }
    calendar->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    // The values are not checked here, and the calendar is lenient by default, so they carry over:
    // hour 24 with zero minutes and seconds gives midnight of the following day.
    calendar->set(UCAL_HOUR_OF_DAY, hour);
    calendar->set(UCAL_MINUTE, minute);
    calendar->set(UCAL_SECOND, second);
    // The calendar still holds the milliseconds of `dayOf`, which would otherwise show up in the
    // result.
    calendar->set(UCAL_MILLISECOND, 0);
    return instantOf(*calendar);
}

std::optional<int> TimeZone::offsetSeconds(Instant instant) const {
    std::int32_t raw = 0;
    std::int32_t daylight = 0;
    UErrorCode status = U_ZERO_ERROR;
    // The `false` says that the time given is UTC, not wall time, so no clock change can make it
    // ambiguous.
    state_->zone->getOffset(udateOf(instant), false, raw, daylight, status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    // ICU gives the standard offset and the daylight saving apart, both in milliseconds: 3600000
    // and 3600000 make 7200, two hours east.
    return (raw + daylight) / 1000;
}

std::optional<TimeZone> TimeZone::fixedOffset(int secondsEast) {
    // Offsets up to 18 hours either way are taken, both ends included; the bound also keeps the
    // later product in milliseconds well inside 32 bits.
    if (secondsEast < -18 * 3600 || secondsEast > 18 * 3600) {
        return std::nullopt;
    }
    const int magnitude = secondsEast < 0 ? -secondsEast : secondsEast;
    char name[32];
    const int hours = magnitude / 3600;
    const int minutes = magnitude % 3600 / 60;
    const int seconds = magnitude % 60;
    // The sign is held apart from the numbers, because an offset under an hour has 0 hours and
    // could not carry it: -1172 seconds gives "GMT-00:19:32".
    const char sign = secondsEast < 0 ? '-' : '+';
    if (seconds != 0) {
        std::snprintf(name, sizeof name, "GMT%c%02d:%02d:%02d", sign, hours, minutes, seconds);
    } else {
        std::snprintf(name, sizeof name, "GMT%c%02d:%02d", sign, hours, minutes);
    }
    if (seconds != 0) {
        // ICU's custom zone names stop at minutes; a zone with seconds is made from its offset.
        std::unique_ptr<icu::TimeZone> zone(
            new icu::SimpleTimeZone(secondsEast * 1000, icu::UnicodeString::fromUTF8(name)));
        return TimeZone(name, std::make_shared<State>(State{std::move(zone)}));
    }
    // Whole minutes go by name, as ICU reads custom names itself: 19800 seconds becomes
    // "GMT+05:30".
    return named(name);
}

std::optional<std::string> TimeZone::monthAndYear(Instant instant, const Locale& locale) const {
    // A skeleton lists the wanted fields, here the full month name and the year; their order and
    // the signs between them come from the locale.
    return formatted(instant, locale, "MMMMy");
}

std::optional<std::string> TimeZone::shortTime(Instant instant, const Locale& locale) const {
    const icu::Locale where(locale.identifier().c_str());
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, where));
    if (!format) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = std::make_unique<icu::GregorianCalendar>(*state_->zone, where, status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    // The formatter takes ownership of the calendar, hence the `release`. It replaces the one the
    // locale would pick, so years and days are Gregorian here as well.
    format->adoptCalendar(calendar.release());
    format->setTimeZone(*state_->zone);
    icu::UnicodeString text;
    format->format(udateOf(instant), text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

namespace {

UDate udate(TimeZone::Instant instant) {
    return static_cast<UDate>(
        std::chrono::floor<std::chrono::milliseconds>(instant.time_since_epoch()).count());
}

icu::UnicodeString unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// The locale's pattern for a skeleton: finding it loads the locale's whole pattern data, so each
// pair is looked up once per process. Any thread may ask.
std::optional<icu::UnicodeString> bestPattern(const std::string& locale, std::string_view skeleton) {
    static std::mutex lock;
    static std::map<std::pair<std::string, std::string>, icu::UnicodeString> patterns;
    std::pair<std::string, std::string> key(locale, std::string(skeleton));
    // Held from the lookup to the insertion, so two threads asking for the same pair do not both
    // load the data.
    std::lock_guard guard(lock);
    if (auto found = patterns.find(key); found != patterns.end()) {
        return found->second;
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icu::Locale(locale.c_str()), status));
    if (U_FAILURE(status) || !generator) {
        // A failure is not stored, so the next call for the pair tries again.
        return std::nullopt;
    }
    const icu::UnicodeString pattern = generator->getBestPattern(unicode(skeleton), status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    patterns.emplace(std::move(key), pattern);
    // Returned as a copy, so the caller can use it after the lock is released.
    return pattern;
}

// A formatter of the pattern in the zone. The calendar is always the Gregorian one, whatever the
// locale would pick ("th_TH" would count Buddhist years).
std::unique_ptr<icu::SimpleDateFormat> gregorianFormat(const icu::UnicodeString& pattern,
                                                       const std::string& locale, const icu::TimeZone& zone) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale where(locale.c_str());
    auto format = std::make_unique<icu::SimpleDateFormat>(pattern, where, status);
    if (U_FAILURE(status)) {
        return nullptr;
    }
    auto calendar = std::make_unique<icu::GregorianCalendar>(zone, where, status);
    if (U_FAILURE(status)) {
        return nullptr;
    }
    format->adoptCalendar(calendar.release());
    // Comes after the calendar is adopted, since it sets the zone of the calendar the formatter
    // holds at that moment.
    format->setTimeZone(zone);
    return format;
}

} // namespace

namespace {

// Making a formatter costs many times a use of it, and a list formats a date for each of its
// days: each thread keeps the last few it made. A formatter is not safe for two threads.
icu::SimpleDateFormat* cachedFormat(const std::string& locale, std::string_view skeleton,
                                    const std::string& zoneIdentifier, const icu::TimeZone& zone) {
    // The pattern depends on the locale and skeleton alone; the zone only enters with the
    // formatter, which is why the two caches have different keys.
    const auto pattern = bestPattern(locale, skeleton);
    if (!pattern) {
        return nullptr;
    }
    // One cached formatter with the three values that identify it. The zone is compared by
    // identifier, so two zones under the same identifier share a formatter.
    struct Made {
        std::string locale;
        std::string skeleton;
        std::string zone;
        std::unique_ptr<icu::SimpleDateFormat> format;
    };
    thread_local std::vector<Made> made;
    for (const Made& entry : made) {
        if (entry.skeleton == skeleton && entry.locale == locale && entry.zone == zoneIdentifier) {
            // The cache keeps ownership. The pointer is for use at once and on this thread,
            // because a later call may drop the entry.
            return entry.format.get();
        }
    }
    auto fresh = gregorianFormat(*pattern, locale, zone);
    if (!fresh) {
        return nullptr;
    }
    // At sixteen entries the one made first goes, however recently it was used, since a hit does
    // not move its entry.
    if (made.size() >= 16) {
        made.erase(made.begin());
    }
    // The caller's pointer is to the formatter itself, not to the entry, so it survives the vector
    // moving its entries as it grows.
    return made.emplace_back(Made{locale, std::string(skeleton), zoneIdentifier, std::move(fresh)})
        .format.get();
}

DateTextField::Kind fieldKind(std::int32_t field) {
    // Several ICU fields share a kind: a month has a separate form for standing alone, and a year
    // may be the one that belongs to a week count. Weekday, era and the parts of the time fall
    // under `other`.
    switch (field) {
    case UDAT_YEAR_FIELD:
    case UDAT_EXTENDED_YEAR_FIELD:
    case UDAT_YEAR_WOY_FIELD:
        return DateTextField::Kind::year;
    case UDAT_MONTH_FIELD:
    case UDAT_STANDALONE_MONTH_FIELD:
        return DateTextField::Kind::month;
    case UDAT_DATE_FIELD:
        return DateTextField::Kind::day;
    default:
        return DateTextField::Kind::other;
    }
}

} // namespace

std::optional<std::string> TimeZone::formatted(Instant instant, const Locale& locale,
                                               std::string_view skeleton) const {
    // The identifier passed here is the cache key and the zone is what a new formatter is built
    // from, so the two must belong together.
    icu::SimpleDateFormat* format = cachedFormat(locale.identifier(), skeleton, identifier_, *state_->zone);
    if (!format) {
        return std::nullopt;
    }
    icu::UnicodeString text;
    format->format(udate(instant), text);
    return utf8(text);
}

std::optional<FieldedDateText> TimeZone::formattedWithFields(Instant instant, const Locale& locale,
                                                             std::string_view skeleton) const {
    icu::SimpleDateFormat* format = cachedFormat(locale.identifier(), skeleton, identifier_, *state_->zone);
    if (!format) {
        return std::nullopt;
    }
    icu::UnicodeString text;
    // Collects the place of each field while the text is written, so the text need not be searched
    // afterwards.
    icu::FieldPositionIterator positions;
    UErrorCode status = U_ZERO_ERROR;
    format->format(udate(instant), text, &positions, status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    FieldedDateText out{utf8(text), {}};
    icu::FieldPosition position;
    while (positions.next(position)) {
        // The indexes count UTF-16 units of ICU's text, not bytes of the UTF-8 one: an "é" before
        // a field moves it by one here, but by two in bytes.
        out.fields.push_back(
            {fieldKind(position.getField()), position.getBeginIndex(), position.getEndIndex()});
    }
    // Ordered by start, so that a reader can walk the text from front to back whatever order the
    // locale puts the fields in.
    std::sort(out.fields.begin(), out.fields.end(),
              [](const DateTextField& a, const DateTextField& b) { return a.begin < b.begin; });
    return out;
}

std::optional<TimeZone::Instant> TimeZone::parsed(std::string_view text, const Locale& locale,
                                                  std::string_view pattern) const {
    const auto format = gregorianFormat(unicode(pattern), locale.identifier(), *state_->zone);
    if (!format) {
        return std::nullopt;
    }
    // A strict formatter refuses dates that do not exist, such as 30 February, instead of carrying
    // them into March.
    format->setLenient(false);
    const icu::UnicodeString input = unicode(text);
    icu::ParsePosition position(0);
    const UDate date = format->parse(input, position);
    // Parsing stops quietly at the first character it does not need, so the end position is
    // compared as well: with "yyyy-MM-dd", "2024-03-05x" stops at 10 of 11 units and gives none.
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) {
        return std::nullopt;
    }
    return Instant(
        std::chrono::duration_cast<Instant::duration>(std::chrono::duration<double, std::milli>(date)));
}

std::optional<std::string> TimeZone::formattedInterval(Instant start, Instant end, const Locale& locale,
                                                       std::string_view skeleton) const {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale where(locale.identifier().c_str());
    // Made from the skeleton directly, since this formatter has patterns of its own for each
    // largest field in which the two ends differ. Parts they share need not be repeated, as in
    // "Mar 3 – 5".
    std::unique_ptr<icu::DateIntervalFormat> format(
        icu::DateIntervalFormat::createInstance(unicode(skeleton), where, status));
    if (U_FAILURE(status) || !format) {
        return std::nullopt;
    }
    // The zone decides which day each end falls on, and so which fields differ.
    format->setTimeZone(*state_->zone);
    const icu::DateInterval interval(udate(start), udate(end));
    icu::UnicodeString text;
    icu::FieldPosition position(icu::FieldPosition::DONT_CARE);
    format->format(&interval, text, position, status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    return utf8(text);
}

} // namespace korvane::Text
