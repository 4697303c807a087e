/*
 * Decides what a photo inspector says, without touching a widget. inspectorBlocks chooses the
 * blocks and their order, and the other functions write the values that go into them. Blocks for
 * notes, location, people and errors are listed only when their value is present, so code that
 * draws a listed block may read that value without testing again.
 */
#include "KorvaneApp/LibraryScreen/PhotoInspectorRules.h"

#include "KorvaneCore/format/DisplayFormat.h"
#include "KorvaneCore/photo/CameraName.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace korvane {

std::vector<InspectorBlock> inspectorBlocks(const PhotoInspectorContent& content, InspectorMode mode) {
    std::vector<InspectorBlock> blocks;
    const bool viewer = mode == InspectorMode::viewer;
    const auto& detail = content.detail;
    if (viewer && detail && detail->notes) {
        blocks.push_back(InspectorBlock::notes);
    }
    if (!viewer) {
        blocks.push_back(InspectorBlock::preview);
        blocks.push_back(InspectorBlock::title);
    }
    // Tested on the formatted values, so the block appears exactly when at least one of its tiles
    // has something to show.
    if (hasAnyExposure(inspectorExposure(content.photo, mode))) {
        blocks.push_back(InspectorBlock::exposure);
    }
    blocks.push_back(InspectorBlock::histogram);
    blocks.push_back(InspectorBlock::details);
    if (viewer && detail && detail->coordinate) {
        blocks.push_back(InspectorBlock::location);
    }
    if (viewer && detail && peopleLine(*detail)) {
        blocks.push_back(InspectorBlock::people);
    }
    if (detail && !detail->tags.empty()) {
        blocks.push_back(InspectorBlock::tags);
    }
    // A loaded detail rules out both blocks. Without one, loading comes before the error, so a
    // retry shows the spinner even if the last message is still set.
    if (content.loadingDetail && !detail) {
        blocks.push_back(InspectorBlock::spinner);
    } else if (content.detailError && !detail) {
        blocks.push_back(InspectorBlock::error);
    }
    return blocks;
}

PhotoExposure inspectorExposure(const PhotoSummary& photo, InspectorMode mode) {
    const bool spaced = mode == InspectorMode::viewer;
    // NaN compares false with everything, but infinity would pass the > 0 test, hence isfinite.
    const auto positive = [](const std::optional<double>& v) { return v && std::isfinite(*v) && *v > 0; };
    PhotoExposure exposure;
    if (photo.details.exposureTime) {
        exposure.shutter = formatExposureTime(*photo.details.exposureTime, spaced);
    }
    if (positive(photo.details.aperture)) {
        exposure.aperture = "\u0192" + formatOneDecimal(*photo.details.aperture);
    }
    if (photo.details.iso) {
        exposure.iso = formatISO(*photo.details.iso, spaced);
    }
    if (positive(photo.details.focalLength)) {
        exposure.focalLength = formatOneDecimal(*photo.details.focalLength) + (spaced ? " mm" : "mm");
    }
    return exposure;
}

bool hasAnyExposure(const PhotoExposure& exposure) {
    return exposure.shutter || exposure.aperture || exposure.iso || exposure.focalLength;
}

std::string fileSummaryLine(const PhotoSummary& photo, const Text::Locale& locale) {
    std::vector<std::string> parts;
    parts.push_back(photo.details.originalFilename.value_or(photo.filename));
    if (auto mp = photo.megapixelsText()) {
        parts.push_back(*mp);
    }
    // A size of zero counts as unknown and leaves no part.
    if (photo.details.sizeBytes && *photo.details.sizeBytes > 0) {
        parts.push_back(DisplayFormat::formatByteCount(*photo.details.sizeBytes, locale));
    }
    std::string line;
    for (const auto& part : parts) {
        if (part.empty()) {
            continue;
        }
        // The separator is written only once the line has text. "a.jpg", an empty part and "3 MB"
        // give "a.jpg · 3 MB", and an empty name leaves no separator at the front.
        line += (line.empty() ? "" : " \u00B7 ") + part;
    }
    return line;
}

std::vector<InspectorDetailRow> inspectorDetailRows(const PhotoInspectorContent& content, InspectorMode mode,
                                                    const Text::TimeZone& zone, const Text::Locale& locale) {
    using Kind = InspectorDetailRow::Kind;
    const bool library = mode == InspectorMode::library;
    const PhotoSummary& photo = content.photo;
    std::vector<InspectorDetailRow> rows;
    // A missing value drops its whole row, so no name stands without a value.
    const auto text = [&](std::string name, const std::optional<std::string>& value, Kind kind = Kind::text) {
        if (value) {
            rows.push_back({std::move(name), kind, *value, {}, 0});
        }
    };
    if (library) {
        text("Taken", formatTimestamp(photo.capturedAt, zone, locale));
    }
    text("Camera", composeCameraName(photo.cameraMake, photo.cameraModel));
    text("Lens", photo.details.lensModel);
    // The library writes this same line in its title block, so only the viewer needs it as a row.
    if (!library) {
        text("File", fileSummaryLine(photo, locale), Kind::mono);
    }
    if (library) {
        std::optional<std::string> place;
        // The same choice as in inspectorPlaceText, so that both modes name the same place; change
        // the two together.
        if (content.detail && content.detail->placeName) {
            place = content.detail->placeName;
        } else {
            place = photo.place();
        }
        text("Place", place);
    }
    if (content.detail && !content.detail->journeys.empty()) {
        // This row carries its links in journeys and leaves value empty.
        rows.push_back({"Journey", Kind::journeys, {}, content.detail->journeys, 0});
    }
    if (library) {
        // Added even for an unrated photo, whose row then shows no filled star.
        rows.push_back({"Rating", Kind::rating, {}, {}, photo.starRating()});
    }
    return rows;
}

std::string starRatingLabel(int stars) {
    if (stars <= 0) {
        return "No rating";
    }
    if (stars == 1) {
        return "1 star";
    }
    return std::to_string(stars) + " stars";
}

std::string inspectorTitle(const PhotoInspectorContent& content) {
    if (content.detail) {
        if (content.detail->title) {
            return *content.detail->title;
        }
        // Once the detail is there, the name comes from the detail's own photo, not from
        // content.photo.
        const PhotoSummary& photo = content.detail->photo;
        return photo.details.originalFilename.value_or(photo.filename);
    }
    return content.photo.details.originalFilename.value_or(content.photo.filename);
}

std::optional<std::string> inspectorPlaceText(const PhotoInspectorContent& content) {
    if (content.detail && content.detail->placeName) {
        return content.detail->placeName;
    }
    return content.photo.place();
}

std::vector<std::string> inspectorTags(const PhotoDetail& detail) {
    // The smaller of the two counts keeps the end iterator inside a short list: 3 tags give 3, 55
    // give 40.
    const std::size_t shown = std::min<std::size_t>(detail.tags.size(), 40);
    return {detail.tags.begin(), detail.tags.begin() + static_cast<std::ptrdiff_t>(shown)};
}

std::optional<std::string> inspectorHistogramKey(const PhotoSummary& photo) {
    if (const auto image = photo.displayImage()) {
        return image->url;
    }
    return std::nullopt;
}

std::string inspectorMapLabel(const std::optional<std::string>& place) {
    return place ? "Map of " + *place : std::string("Map");
}

std::pair<double, double> regionSpan(double latitude, double metres) {
    constexpr double metresPerDegree = 111'320.0;
    const double latitudeDelta = metres / metresPerDegree;
    // Degrees of longitude shrink with the cosine of the latitude: 1113.2 metres at 60 degrees are
    // 0.01 of latitude but 0.02 of longitude. At a pole the cosine is nearly 0, so it is held at
    // 1e-6 and the result, 10000 here, is cut to 360.
    const double cosine = std::max(std::cos(latitude * std::numbers::pi / 180.0), 1e-6);
    return {latitudeDelta, std::min(metres / (metresPerDegree * cosine), 360.0)};
}

} // namespace korvane
