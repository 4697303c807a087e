/*
 * Builds the strings that the local photos list and the detail view show for catalog records:
 * captions, fact rows, the upload button's title and the scan's progress. Dates take one path:
 * capturedOrModified picks the timestamp, then captureDate parses it and writes it in the caller's
 * locale and zone. Missing data becomes readable filler, a dash, "Recently" or "Unknown camera",
 * so a row does not end up blank. The block reason is worked out in one place and doubles as the
 * button's title.
 */
#include "KorvaneApp/LocalPhotosScreen/LocalPhotosText.h"

#include "Text/ByteCountText.h"
#include "Text/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace korvane {

namespace {

// The modification time is turned into ISO 8601 text so that both sources go through the same
// parser in captureDate. A capture string that is present but empty still wins here, and then
// reads "Recently".
std::string capturedOrModified(const LocalImageSummary& image) {
    return image.capturedAt ? *image.capturedAt : formatISO8601Milliseconds(image.modifiedAtMs);
}

constexpr const char* dash = "\u2014";

} // namespace

namespace LocalPhotosText {

// The first match wins: a photo that is present remotely says so even when its source file is
// gone. No value means that nothing blocks the upload.
std::optional<std::string> uploadBlockReason(const LocalImageDetail& detail) {
    if (detail.image.remoteStatus == LocalRemoteStatus::present) {
        return "Already in Korvane";
    }
    if (!detail.fileAvailable) {
        return "The source file is unavailable. Rescan the folder to update the catalog.";
    }
    return std::nullopt;
}

// A block reason takes precedence over `adding`, so a blocked photo does not read as being added.
std::string uploadButtonTitle(const LocalImageDetail& detail, bool adding) {
    if (auto reason = uploadBlockReason(detail)) {
        return *reason;
    }
    return adding ? "Adding\u2026" : "Add to Upload";
}

std::string byteCount(std::int64_t bytes, const Text::Locale& locale) {
    return Text::localeByteCount(static_cast<double>(bytes), locale);
}

std::string captureDate(const std::optional<std::string>& timestamp, Instant now, const Text::Locale& locale,
                        const Text::TimeZone& zone) {
    if (!timestamp || timestamp->empty()) {
        return "Recently";
    }
    const auto milliseconds = parseCatalogTimestamp(timestamp);
    // Checked before the cast below, because converting NaN or infinity to an integer is
    // undefined.
    if (!milliseconds || !std::isfinite(*milliseconds)) {
        return "Recently";
    }
    const Instant date{std::chrono::milliseconds(static_cast<std::int64_t>(*milliseconds))};
    const auto dateFields = zone.gregorianFields(date);
    const auto nowFields = zone.gregorianFields(now);
    // Years are compared in the given zone, not in UTC. With `now` in 2024, a date in 2024 drops
    // its year and one in 2023 keeps it; if either calendar lookup fails, the year is shown.
    const bool sameYear = dateFields && nowFields && dateFields->year == nowFields->year;
    return zone.formatted(date, locale, sameYear ? "MMMd" : "yMMMd").value_or("Recently");
}

std::vector<Fact> facts(const LocalImageDetail& detail, Instant now, const Text::Locale& locale,
                        const Text::TimeZone& zone) {
    const LocalImageSummary& image = detail.image;
    // Each side falls back on its own, so a record with only a width of 4000 reads "4000 × —".
    const auto side = [](const std::optional<int>& value) { return value ? std::to_string(*value) : dash; };
    std::vector<Fact> out;
    out.push_back(
        {"File",
         byteCount(image.size, locale) + " \u00b7 " + side(image.width) + " \u00d7 " + side(image.height),
         "doc"});
    out.push_back({"Captured", captureDate(capturedOrModified(image), now, locale, zone), "camera"});
    const auto camera = composeCameraName(image.cameraMake, image.cameraModel);
    out.push_back({"Camera", camera && !camera->empty() ? *camera : "Unknown camera", "camera"});
    std::vector<std::string> lens;
    for (const auto& part : {detail.lensMake, detail.lensModel}) {
        if (part && !part->empty()) {
            lens.push_back(*part);
        }
    }
    std::vector<std::string> exposure;
    if (detail.focalLength) {
        exposure.push_back(*detail.focalLength);
    }
    if (detail.exposureTime) {
        exposure.push_back(*detail.exposureTime);
    }
    if (detail.aperture) {
        exposure.push_back("f/" + *detail.aperture);
    }
    if (detail.iso) {
        exposure.push_back("ISO " + *detail.iso);
    }
    // Joined in two levels so that an absent half leaves no stray separator. Lens model "50mm F2"
    // with focal length "50 mm", aperture "2" and ISO "400" gives "50mm F2 · 50 mm · f/2 · ISO
    // 400".
    const std::string lensAndExposure = Text::joinedNonEmpty(
        {Text::joinedNonEmpty(lens, " "), Text::joinedNonEmpty(exposure, " \u00b7 ")}, " \u00b7 ");
    out.push_back({"Lens & exposure", lensAndExposure.empty() ? dash : lensAndExposure, "camera.aperture"});
    // One coordinate is enough for the row: a latitude of 12.5 alone reads "12.50000, —".
    if (detail.latitude || detail.longitude) {
        const auto degrees = [](const std::optional<double>& value) -> std::string {
            if (!value) {
                return dash;
            }
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%.5f", *value);
            return buffer;
        };
        out.push_back(
            {"Location", degrees(detail.latitude) + ", " + degrees(detail.longitude), "mappin.and.ellipse"});
    }
    return out;
}

std::string count(std::int64_t n, const Text::Locale& locale) {
    return locale.groupedInteger(n);
}

std::string tileCaption(const LocalImageSummary& image, Instant now, const Text::Locale& locale,
                        const Text::TimeZone& zone) {
    return captureDate(capturedOrModified(image), now, locale, zone);
}

std::string tileAccessibilityLabel(const LocalImageSummary& image, Instant now, const Text::Locale& locale,
                                   const Text::TimeZone& zone) {
    std::vector<std::string> parts{image.filename};
    const auto camera = composeCameraName(image.cameraMake, image.cameraModel);
    // The date stands in only when there is no camera name, so the label has one or the other.
    parts.push_back(camera && !camera->empty() ? *camera : tileCaption(image, now, locale, zone));
    if (image.isRaw) {
        parts.push_back("RAW");
    }
    if (image.remoteStatus == LocalRemoteStatus::present) {
        parts.push_back("Already in Korvane");
    }
    return Text::joinedNonEmpty(parts, ", ");
}

std::string scanProgress(const LocalScanState& state, const Text::Locale& locale) {
    // A total below 1 means there is nothing to count against yet. In an English locale, 12
    // processed of 1200 reads "12 of 1,200".
    std::string text = state.total < 1 ? "Looking through folders\u2026"
                                       : count(state.processed, locale) + " of " + count(state.total, locale);
    if (state.failed >= 1) {
        text += " \u00b7 " + std::to_string(state.failed) + " metadata errors";
    }
    return text;
}

} // namespace LocalPhotosText

} // namespace korvane
