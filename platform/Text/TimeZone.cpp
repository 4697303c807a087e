#include "Text/TimeZone.h"

#include "Text/Locale.h"

#include <cmath>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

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

std::unique_ptr<icu::GregorianCalendar> calendarAt(const icu::TimeZone& zone, TimeZone::Instant instant) {
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = std::make_unique<icu::GregorianCalendar>(zone, status);
    if (U_FAILURE(status)) {
        return nullptr;
    }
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
    return TimeZone(std::string(identifier), std::move(state));
}

TimeZone TimeZone::current() {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    if (!zone) {
        return utc();
    }
    std::string id = identifierOf(*zone);
    return TimeZone(std::move(id), std::make_shared<State>(State{std::move(zone)}));
}

TimeZone TimeZone::utc() {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::getGMT()->clone());
    return TimeZone("UTC", std::make_shared<State>(State{std::move(zone)}));
}

std::optional<GregorianFields> TimeZone::gregorianFields(Instant instant) const {
    const auto calendar = calendarAt(*state_->zone, instant);
    if (!calendar) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    GregorianFields fields;
    fields.year = calendar->get(UCAL_EXTENDED_YEAR, status);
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

std::optional<std::string> TimeZone::monthAndYear(Instant instant, const Locale& locale) const {
    return formatted(instant, locale, u"MMMMy");
}

std::optional<std::string> TimeZone::formatted(Instant instant, const Locale& locale,
                                               std::u16string_view skeleton) const {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale where(locale.identifier().c_str());
    std::unique_ptr<icu::DateTimePatternGenerator> patterns(
        icu::DateTimePatternGenerator::createInstance(where, status));
    if (U_FAILURE(status) || !patterns) {
        return std::nullopt;
    }
    const icu::UnicodeString pattern = patterns->getBestPattern(
        icu::UnicodeString(skeleton.data(), static_cast<int32_t>(skeleton.size())), status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    icu::SimpleDateFormat format(pattern, where, status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    format.setTimeZone(*state_->zone);
    const auto milliseconds =
        std::chrono::floor<std::chrono::milliseconds>(instant.time_since_epoch()).count();
    icu::UnicodeString text;
    format.format(static_cast<UDate>(milliseconds), text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

} // namespace korvane::Text
