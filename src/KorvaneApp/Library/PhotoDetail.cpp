/*
 * Turns one photo's raw service answer into the record the inspector and viewer show, and formats
 * its values as display text. A load runs the single-photo query, and the image in the answer is
 * copied to raw fields and then passed through the cleaning rules in PhotoDetail::make, which drop
 * blanks, repeats and unset coordinates. The text functions work separately on values handed to
 * them, with time zone and locale as arguments, and share no state. Most report "nothing to show"
 * as nullopt, so callers need not test for empty text.
 */
#include "KorvaneApp/Library/PhotoDetail.h"

#include "KorvaneClients/service/NetworkService.h"
#include "KorvaneGraphQL/operations/queries/LibraryPhotoQuery.h"
#include "KorvaneHome/text/WhiteSpace.h"
#include "Text/Locale.h"
#include "Text/Text.h"
#include "Text/TimeZone.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <vector>

namespace korvane {

namespace {

// The first candidate that says more than the file's own name, trimmed.
std::optional<std::string> detailTitle(const PhotoDetail::Raw& raw) {
    // The order sets the preference: aiTitle is tried when displayName is missing, blank or just
    // repeats a file name. With filename "IMG_1.jpg", displayName " IMG_1.jpg " and aiTitle
    // "Harbour", the result is "Harbour". The comparison is exact, so a difference in case counts
    // as a title.
    for (const auto& candidate : {raw.displayName, raw.aiTitle}) {
        if (!candidate) {
            continue;
        }
        const std::string trimmed(trimWhiteSpaceAndNewlines(*candidate));
        if (trimmed.empty() || trimmed == raw.filename || trimmed == raw.originalFilename) {
            continue;
        }
        return trimmed;
    }
    return std::nullopt;
}

// Blank text becomes nullopt, so photoPlaceName can treat presence as "has something to print".
std::optional<std::string> trimmedPart(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    std::string trimmed(Text::trimmingSpacesAndTabs(*text));
    return trimmed.empty() ? std::nullopt : std::optional<std::string>(std::move(trimmed));
}

} // namespace

// With a name, state and country are ignored: "Louvre" in "Paris" gives "Louvre, Paris". Without
// one, city "Singapore", no state and country "Singapore" give just "Singapore".
std::optional<std::string> photoPlaceName(const std::optional<std::string>& name,
                                          const std::optional<std::string>& city,
                                          const std::optional<std::string>& state,
                                          const std::optional<std::string>& country) {
    const auto place = trimmedPart(name);
    const auto town = trimmedPart(city);
    if (place) {
        if (town && *town != *place) {
            return *place + ", " + *town;
        }
        return place;
    }
    std::vector<std::string> parts;
    for (const auto& part : {town, trimmedPart(state), trimmedPart(country)}) {
        if (part && std::find(parts.begin(), parts.end(), *part) == parts.end()) {
            parts.push_back(*part);
        }
    }
    // Must precede parts.front(), which is undefined on an empty vector.
    if (parts.empty()) {
        return std::nullopt;
    }
    std::string line = parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i) {
        line += ", " + parts[i];
    }
    return line;
}

PhotoDetail PhotoDetail::make(PhotoSummary photo, const Raw& raw) {
    PhotoDetail detail;
    detail.photo = std::move(photo);
    detail.title = detailTitle(raw);
    // Trimming serves only the blank test; the notes keep their original white space and line
    // breaks.
    if (raw.aiDescription && !trimWhiteSpaceAndNewlines(*raw.aiDescription).empty()) {
        detail.notes = raw.aiDescription;
    }
    detail.focalLength35mm = raw.focalLength35mm;
    // A pair of exact zeros counts as no location. One zero is kept, since points on the equator
    // or the prime meridian are real places.
    if (raw.latitude && raw.longitude && (*raw.latitude != 0 || *raw.longitude != 0)) {
        detail.coordinate = Coordinate{*raw.latitude, *raw.longitude};
    }
    detail.placeName = photoPlaceName(raw.placeName, raw.city, raw.state, raw.country);
    detail.journeys = raw.journeys;
    for (const auto& tag : raw.tags) {
        if (!tag.empty()) {
            detail.tags.push_back(tag);
        }
    }
    // One person can be matched to several faces. Repeats are judged by id, so the first link
    // stays in answer order and two people sharing a name both remain.
    for (const auto& person : raw.faceMatches) {
        const bool seen = std::any_of(detail.people.begin(), detail.people.end(),
                                      [&](const Link& known) { return known.id == person.id; });
        if (!seen) {
            detail.people.push_back(person);
        }
    }
    detail.faceCount = raw.faceCount;
    detail.isOwner = raw.isOwner;
    return detail;
}

// Names appear only when they cover the face count. Three faces with two people named give "3
// people found"; two faces matched to the same person give "2 people found", because people holds
// that person once.
std::optional<std::string> peopleLine(const PhotoDetail& detail) {
    const auto named = static_cast<std::int64_t>(detail.people.size());
    const std::int64_t most = std::max(detail.faceCount, named);
    if (most == 0) {
        return std::nullopt;
    }
    if (named > 0 && named >= detail.faceCount) {
        std::string line = detail.people.front().name;
        for (std::size_t i = 1; i < detail.people.size(); ++i) {
            line += ", " + detail.people[i].name;
        }
        return line;
    }
    if (most == 1) {
        return "1 person found";
    }
    return std::to_string(most) + " people found";
}

std::string formatOneDecimal(double value) {
    // For example 2.84 becomes 28.4, then 28, then 2.8; 1.96 becomes 2 and prints without a
    // decimal.
    const double rounded = std::round(value * 10) / 10;
    // Infinity equals its own floor, so the finite test is what keeps it out of the integer cast.
    if (rounded == std::floor(rounded) && std::isfinite(rounded)) {
        char digits[32];
        const auto [end, error] =
            std::to_chars(digits, digits + sizeof digits, static_cast<std::int64_t>(rounded));
        return error == std::errc() ? std::string(digits, end) : std::string();
    }
    char digits[64];
    const auto [end, error] =
        std::to_chars(digits, digits + sizeof digits, rounded, std::chars_format::fixed, 1);
    return error == std::errc() ? std::string(digits, end) : std::string();
}

namespace {

// A real number written in plain decimal, without the C locale (Qt sets it).
std::optional<double> readReal(std::string_view text) {
    // The whole text has to be consumed, so "250x" fails. from_chars also reads "inf" and "nan",
    // so callers must check the range themselves.
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Expects a value above 0, which formatExposureTime checks for its inputs. Below one second the
// reciprocal is rounded to a whole denominator: 0.004 gives "1/250". From one second up, 2.5 gives
// "2.5 s" or "2.5s".
std::string exposureValue(double value, bool spaced) {
    if (value < 1) {
        const double reciprocal = std::round(1 / value);
        const std::string denominator = reciprocal < 9.2e18
                                            ? std::to_string(static_cast<std::int64_t>(reciprocal))
                                            : formatOneDecimal(reciprocal);
        return "1/" + denominator + (spaced ? " s" : "");
    }
    return formatOneDecimal(value) + (spaced ? " s" : "s");
}

} // namespace

namespace {

// Zero stands for "no time", while negative seconds, before 1970, are kept.
std::optional<Text::TimeZone::Instant> captureInstant(std::optional<double> seconds) {
    if (!seconds || !std::isfinite(*seconds) || *seconds == 0) {
        return std::nullopt;
    }
    // Beyond what the clock can hold there is no date to show.
    if (std::fabs(*seconds) > 9.0e9) {
        return std::nullopt;
    }
    // The range test has to come first, because a floating value too large for the target count
    // makes this cast undefined.
    return Text::TimeZone::Instant(std::chrono::duration_cast<Text::TimeZone::Instant::duration>(
        std::chrono::duration<double>(*seconds)));
}

} // namespace

std::optional<std::string> formatTimestamp(std::optional<double> capturedAt, const Text::TimeZone& zone,
                                           const Text::Locale& locale) {
    const auto instant = captureInstant(capturedAt);
    if (!instant) {
        return std::nullopt;
    }
    return zone.formatted(*instant, locale, "yMMMdjmm");
}

std::string viewerSubtitle(std::optional<double> capturedAt, std::optional<std::int64_t> position,
                           std::optional<std::int64_t> total, const Text::TimeZone& zone,
                           const Text::Locale& locale) {
    std::vector<std::string> parts;
    if (const auto instant = captureInstant(capturedAt)) {
        if (auto day = zone.formatted(*instant, locale, "yMMMd")) {
            parts.push_back(std::move(*day));
        }
        if (auto time = zone.shortTime(*instant, locale)) {
            parts.push_back(std::move(*time));
        }
    }
    // The position is printed as passed, without adding one, and is left out when there is a
    // single photo.
    if (position && total && *total > 1) {
        parts.push_back(locale.groupedInteger(*position) + " of " + locale.groupedInteger(*total));
    }
    std::string line;
    for (const auto& part : parts) {
        line += (line.empty() ? "" : " \u00B7 ") + part;
    }
    return line;
}

std::optional<std::string> formatExposureTime(std::string_view text, bool spaced) {
    std::string_view trimmed = trimWhiteSpaceAndNewlines(text);
    if (!trimmed.empty() && trimmed.back() == 's') {
        trimmed.remove_suffix(1);
        // The second trim removes the space left between number and unit, as in "1/250 s".
        trimmed = trimWhiteSpaceAndNewlines(trimmed);
    }
    if (trimmed.empty()) {
        return std::nullopt;
    }
    if (trimmed.find('/') != std::string_view::npos) {
        std::vector<double> pieces;
        std::size_t from = 0;
        // The last piece ends at the text's end, which moves from past the size and stops the
        // loop. Empty pieces are skipped.
        while (from <= trimmed.size()) {
            const auto slash = std::min(trimmed.find('/', from), trimmed.size());
            const auto piece = trimmed.substr(from, slash - from);
            if (!piece.empty()) {
                const auto value = readReal(trimWhiteSpaceAndNewlines(piece));
                if (!value) {
                    return std::nullopt;
                }
                pieces.push_back(*value);
            }
            from = slash + 1;
        }
        // Written as !(x > 0) so that NaN is refused along with zero and negatives.
        if (pieces.size() != 2 || !(pieces[0] > 0) || !(pieces[1] > 0)) {
            return std::nullopt;
        }
        // A numerator of 1 keeps its denominator to one decimal: "1/2.5" stays "1/2.5", where
        // dividing would round it to "1/3". Others are divided, so "10/2500" becomes "1/250".
        if (pieces[0] == 1) {
            return "1/" + formatOneDecimal(pieces[1]) + (spaced ? " s" : "");
        }
        return exposureValue(pieces[0] / pieces[1], spaced);
    }
    const auto value = readReal(trimmed);
    if (!value || !(*value > 0) || !std::isfinite(*value)) {
        return std::nullopt;
    }
    return exposureValue(*value, spaced);
}

std::optional<std::string> formatISO(std::int64_t value, bool spaced) {
    if (value < 1) {
        return std::nullopt;
    }
    return (spaced ? "ISO " : "") + std::to_string(value);
}

// The service pointer is taken by value so the coroutine holds it across the suspension at
// co_await.
Async<PhotoDetail> loadPhotoDetail(std::shared_ptr<NetworkService> network, std::int64_t id) {
    const std::int32_t wireID = mediaIdentifier32(id);
    const auto data =
        co_await network->fetch(KorvaneAPI::LibraryPhotoQuery(wireID), GraphQLCachePolicy::networkOnly, true);
    const auto image = data.image();
    if (!image) {
        throw Error("This photo is no longer in your library");
    }
    co_return PhotoDetail::fromImage(*image);
}

// The lambda's copy of the pointer keeps the service alive as long as the loader exists.
std::shared_ptr<DetailStore<PhotoDetail>> makePhotoDetailStore(std::shared_ptr<NetworkService> network) {
    return DetailStore<PhotoDetail>::make(
        200, "Couldn't load this photo", [network](std::int64_t id) { return loadPhotoDetail(network, id); });
}

} // namespace korvane
