#pragma once

#include "KorvaneCore/assistant/PhotoCardDetails.h"
#include "KorvaneCore/assistant/PhotoCardExposure.h"
#include "KorvaneCore/json/ValueHash.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// The display-ready facts of one photo that the assistant's photo cards and lists show.
struct PhotoCardFacts {
    std::string title;                   // never empty
    std::optional<std::string> filename; // only when it differs from the title
    bool isRaw = false;
    std::int64_t rating = 0; // stars, 0 to 5
    PhotoCardExposure exposure;
    std::optional<std::string> camera;
    std::optional<std::string> lens;
    std::optional<std::string> place;
    std::optional<double> capturedAt;      // seconds since 1970, only when positive
    std::optional<std::string> pixels;     // 6000 × 4000
    std::optional<std::string> megapixels; // 24.0 MP
    std::optional<std::string> size;       // 2.5 MB

    PhotoCardFacts() = default;
    PhotoCardFacts(std::string title, std::optional<std::string> filename, bool isRaw, std::int64_t rating,
                   PhotoCardExposure exposure, std::optional<std::string> camera,
                   std::optional<std::string> lens, std::optional<std::string> place,
                   std::optional<double> capturedAt, std::optional<std::string> pixels,
                   std::optional<std::string> megapixels, std::optional<std::string> size);
    explicit PhotoCardFacts(const PhotoCardDetails& details);

    // Camera and lens, joined by " · ".
    std::optional<std::string> cameraLine() const;
    // Pixels, megapixels and size, joined by " · ".
    std::optional<std::string> imageLine() const;

    // A camera RAW file, by its reported extension or else by its name's.
    static bool isRawFile(std::string_view filename, const std::optional<std::string>& fileExtension);
    // A file size in decimal units by thresholds (`Text::thresholdByteCount`): 512 bytes, 2 KB,
    // 2.5 MB, 1.23 GB; "0 KB" for nothing to show.
    static std::string byteSizeText(double bytes);

    bool operator==(const PhotoCardFacts&) const = default;
};

} // namespace korvane

template <> struct std::hash<korvane::PhotoCardFacts> {
    std::size_t operator()(const korvane::PhotoCardFacts& v) const {
        return korvane::hashValues(v.title, v.filename, v.isRaw, v.rating, v.exposure, v.camera, v.lens,
                                   v.place,
                                   v.capturedAt ? std::optional<double>(*v.capturedAt + 0.0) : std::nullopt,
                                   v.pixels, v.megapixels, v.size);
    }
};
