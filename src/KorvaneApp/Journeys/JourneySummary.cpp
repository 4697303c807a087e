/*
 * Turns a journey's raw dates, places and counts into the short texts shown for it. journeyInstant
 * brings the service's seconds into a range the clock can hold. subtitle joins the results of
 * journeyDateRangeText and journeyPlacesText, each of which gives none when it has nothing to say,
 * so that no stray separator appears.
 */
#include "KorvaneApp/Journeys/JourneySummary.h"

#include "KorvaneCore/format/DisplayFormat.h"
#include "KorvaneHome/text/WhiteSpace.h"
#include "Text/Locale.h"
#include "Text/Text.h"
#include "Text/TimeZone.h"

#include <algorithm>
#include <cmath>

namespace korvane {

JourneyInstant journeyInstant(double secondsSince1970) {
    // NaN and the infinities become the epoch. The clamp, about 285 years either side of 1970,
    // keeps the cast from overflowing a 64-bit clock that ticks in nanoseconds, which reaches
    // about 292 years.
    const double seconds = std::isfinite(secondsSince1970) ? std::clamp(secondsSince1970, -9e9, 9e9) : 0;
    return JourneyInstant(
        std::chrono::duration_cast<JourneyInstant::duration>(std::chrono::duration<double>(seconds)));
}

std::optional<std::string> JourneyPlace::label() const {
    for (const std::string* part : {&city, &state, &country}) {
        const std::string_view trimmed = trimWhiteSpaceAndNewlines(*part);
        if (!trimmed.empty()) {
            return std::string(trimmed);
        }
    }
    return std::nullopt;
}

std::optional<std::string> journeyPlacesText(const std::vector<JourneyPlace>& places) {
    std::vector<std::string> labels;
    for (const JourneyPlace& place : places) {
        auto label = place.label();
        if (!label) {
            continue;
        }
        const bool seen = std::any_of(labels.begin(), labels.end(), [&](const std::string& l) {
            // Canonical equality treats "é" as one code point and as "e" plus an accent as the
            // same label, so such a place is listed once.
            return Text::canonicallyEqual(l, *label);
        });
        if (!seen) {
            labels.push_back(*std::move(label));
        }
    }
    switch (labels.size()) {
    case 0:
        return std::nullopt;
    case 1:
        return labels[0];
    case 2:
        return labels[0] + " & " + labels[1];
    default:
        // Counts distinct labels, not places: Paris, Lyon, Paris, Rome gives "Paris & 2 more".
        return labels[0] + " & " + std::to_string(labels.size() - 1) + " more";
    }
}

std::optional<std::string> journeyDateRangeText(std::optional<JourneyInstant> dateFrom,
                                                std::optional<JourneyInstant> dateTo,
                                                const std::optional<std::string>& timeZone,
                                                const Text::Locale& locale) {
    if (!dateFrom && !dateTo) {
        return std::nullopt;
    }
    const auto named = timeZone ? Text::TimeZone::named(*timeZone) : std::nullopt;
    const Text::TimeZone zone = named ? *named : Text::TimeZone::current();
    const auto day = [&](JourneyInstant instant) {
        return zone.formatted(instant, locale, "yMMMd").value_or("");
    };
    if (!dateTo) {
        // dateFrom must be set here, as the case with neither date has already returned.
        return day(*dateFrom) + " \u2013 \u2026";
    }
    if (!dateFrom) {
        return "\u2026 \u2013 " + day(*dateTo);
    }
    // Dates in reverse order skip the interval formatter and are joined by hand below, as are
    // those for which it gives no text.
    if (*dateTo >= *dateFrom) {
        if (auto span = zone.formattedInterval(*dateFrom, *dateTo, locale, "yMMMd")) {
            return span;
        }
    }
    return day(*dateFrom) + " \u2013 " + day(*dateTo);
}

std::optional<std::string> JourneySummary::subtitle(const Text::Locale& locale) const {
    const auto dates = journeyDateRangeText(dateFrom, dateTo, timeZone, locale);
    const auto where = journeyPlacesText(places);
    if (dates && where) {
        return *dates + " \u00B7 " + *where;
    }
    return dates ? dates : where;
}

std::string journeysCountText(std::int64_t count, const Text::Locale& locale) {
    return DisplayFormat::formatCount(count, "journey", std::nullopt, locale);
}

} // namespace korvane
