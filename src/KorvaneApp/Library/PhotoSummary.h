#pragma once

#include "KorvaneCore/photo/CameraName.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane {

// One edited version of a photo.
struct EditedPhotoSummary {
    std::string url; // empty when the answer had none
    std::optional<std::string> thumbnailUrl;
    std::optional<std::int64_t> width;
    std::optional<std::int64_t> height;
    std::optional<std::string> blurhash;
    std::optional<double> createdAt;

    bool operator==(const EditedPhotoSummary&) const = default;
};

enum class ImageDisplayType { editedThumbnail, edited, thumbnail, original };
std::string_view rawValue(ImageDisplayType type) noexcept;
// Exactly the four raw values; none for any other text.
std::optional<ImageDisplayType> imageDisplayTypeFromRawValue(std::string_view text) noexcept;

// The picture chosen to show a photo.
struct ImageDisplayInfo {
    std::string url;
    std::optional<std::int64_t> width;
    std::optional<std::int64_t> height;
    std::optional<std::string> blurhash;
    ImageDisplayType type = ImageDisplayType::original;

    bool operator==(const ImageDisplayInfo&) const = default;
};

// A picture's address with the rotation to draw it at.
struct ImageSource {
    std::optional<std::string> url;
    int rotation = 0;

    bool operator==(const ImageSource&) const = default;
};

// One photo of the cloud library, as every library, viewer and card screen holds it. Every answer
// of the service goes through the one normalising constructor, so all screens see the same
// cleaned values: no empty texts, no zero sizes, no zero times.
struct PhotoSummary {
    struct Details {
        std::optional<std::string> originalFilename;
        std::optional<std::string> fullsizeUrl;
        std::optional<double> sizeBytes;
        std::optional<std::string> mimeType;
        std::optional<std::string> fileExtension; // lower case, no leading dot
        std::optional<std::string> lensModel;
        std::optional<double> focalLength; // only positive
        std::optional<double> aperture;    // only positive
        std::optional<std::string> exposureTime;
        std::optional<std::int64_t> iso; // 1 and more
        std::optional<std::string> city;
        std::optional<std::string> country;
        std::optional<double> rate;
        std::optional<std::int64_t> originalRotation;
        bool archived = false;

        bool operator==(const Details&) const = default;
        // The cleaned form of a raw answer's facts.
        Details normalised() const;
    };

    // A raw edit and a raw photo: every field as the answer had it, or not.
    struct RawEdit {
        std::optional<std::string> url;
        std::optional<std::string> thumbnailUrl;
        std::optional<std::int64_t> width;
        std::optional<std::int64_t> height;
        std::optional<std::string> blurhash;
        std::optional<double> createdAt;
    };
    struct Raw {
        std::optional<std::int64_t> id;
        std::optional<std::string> filename;
        std::optional<std::string> thumbnailUrl;
        std::optional<std::string> url;
        std::optional<std::string> blurhash;
        std::optional<std::int64_t> width;
        std::optional<std::int64_t> height;
        std::optional<double> capturedAt;
        std::optional<std::string> cameraMake;
        std::optional<std::string> cameraModel;
        std::optional<std::string> status;
        std::optional<std::int64_t> rotation;
        std::optional<std::vector<RawEdit>> editedImages;
        std::optional<Details> details;
    };

    std::int64_t id = 0;
    std::string filename;
    std::optional<std::string> thumbnailUrl;
    std::optional<std::string> url;
    std::optional<std::string> blurhash;
    std::optional<std::int64_t> width;
    std::optional<std::int64_t> height;
    std::optional<double> capturedAt;
    std::optional<std::string> cameraMake;
    std::optional<std::string> cameraModel;
    std::optional<std::string> status; // the wire value, unknown ones as received
    std::optional<std::int64_t> rotation;
    std::optional<std::vector<EditedPhotoSummary>> editedImages;
    Details details;

    bool operator==(const PhotoSummary&) const = default;

    PhotoSummary() = default;
    // The normalising constructor.
    explicit PhotoSummary(const Raw& raw);

    // From an edge of the library page (`LibraryScreenQuery`; the single photo's answer has the same
    // fields), and from an edge of the profile's photo list (`DesktopProfileLibraryQuery`), which
    // is taken nearly as it comes.
    template <class Edge> static PhotoSummary fromLibraryEdge(const Edge& edge);
    template <class Edge> static PhotoSummary fromProfileEdge(const Edge& edge);

    std::optional<EditedPhotoSummary> latestEdit() const;
    std::optional<ImageDisplayInfo> displayImage() const;
    ImageSource displaySource() const;
    int rotationForDisplay(const ImageDisplayInfo& image) const;
    ImageSource fullImageSource() const;
    bool isRaw() const;
    std::optional<std::string> statusBadgeText() const;
    std::optional<std::string> place() const;
    int starRating() const;
    std::optional<std::string> megapixelsText() const;
};

// The 25 lower-case extensions of RAW files.
bool isRawPhotoExtension(std::string_view lowercasedExtension);

// A rotation in degrees brought into 0 to 359; absent counts as 0.
int normalisedRotation(std::optional<std::int64_t> rotation);

template <class Edge> PhotoSummary PhotoSummary::fromLibraryEdge(const Edge& edge) {
    Raw raw;
    raw.id = edge.id();
    raw.filename = edge.filename();
    raw.thumbnailUrl = edge.thumbnailUrl();
    raw.url = edge.url();
    raw.blurhash = edge.blurhash();
    raw.width = edge.width();
    raw.height = edge.height();
    raw.capturedAt = edge.capturedAt();
    raw.cameraMake = edge.cameraMake();
    raw.cameraModel = edge.cameraModel();
    raw.status = std::string(edge.status().rawValue());
    raw.rotation = edge.rotation();
    std::vector<RawEdit> edits;
    for (const auto& edit : edge.editedImages()) {
        edits.push_back({edit.url(), edit.thumbnailUrl(), edit.width(), edit.height(), edit.blurhash(),
                         edit.createdAt()});
    }
    raw.editedImages = std::move(edits);
    Details details;
    details.originalFilename = edge.originalFilename();
    details.fullsizeUrl = edge.fullsizeUrl();
    details.sizeBytes = edge.sizeBytes();
    details.mimeType = edge.mimeType();
    details.fileExtension = edge.extension();
    details.lensModel = edge.lensModel();
    details.focalLength = edge.focalLength();
    details.aperture = edge.aperture();
    details.exposureTime = edge.exposureTime();
    details.iso = edge.iso();
    details.city = edge.city();
    details.country = edge.country();
    details.rate = edge.rate();
    details.originalRotation = edge.originalRotation();
    details.archived = edge.archivedAt().has_value();
    raw.details = std::move(details);
    return PhotoSummary(raw);
}

template <class Edge> PhotoSummary PhotoSummary::fromProfileEdge(const Edge& edge) {
    const auto nonEmpty = [](std::optional<std::string> text) {
        return text && !text->empty() ? text : std::nullopt;
    };
    const auto nonZero = [](std::optional<std::int64_t> n) { return n && *n != 0 ? n : std::nullopt; };
    PhotoSummary photo;
    photo.id = edge.id();
    photo.filename = edge.filename();
    photo.thumbnailUrl = nonEmpty(edge.thumbnailUrl());
    photo.url = edge.url();
    photo.width = nonZero(edge.width());
    photo.height = nonZero(edge.height());
    photo.rotation = edge.rotation();
    std::vector<EditedPhotoSummary> edits;
    for (const auto& edit : edge.editedImages()) {
        edits.push_back({edit.url(), nonEmpty(edit.thumbnailUrl()), edit.width(), edit.height(), std::nullopt,
                         edit.createdAt()});
    }
    photo.editedImages = std::move(edits);
    return photo;
}

} // namespace korvane
