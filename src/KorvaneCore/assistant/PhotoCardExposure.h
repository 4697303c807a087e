#pragma once

#include "KorvaneCore/json/ValueHash.h"

#include <optional>
#include <string>

namespace korvane {

// The exposure of one photo, each part already formatted for a photo card.
struct PhotoCardExposure {
    std::optional<std::string> focal;    // 50mm
    std::optional<std::string> aperture; // f/2.8
    std::optional<std::string> shutter;  // 1/250s
    std::optional<std::string> iso;      // the bare number, 100

    bool isEmpty() const { return !focal && !aperture && !shutter && !iso; }
    // "50mm · f/2.8 · 1/250s · ISO 100", the parts present; empty when none is.
    std::string summary() const;

    bool operator==(const PhotoCardExposure&) const = default;
};

} // namespace korvane

template <> struct std::hash<korvane::PhotoCardExposure> {
    std::size_t operator()(const korvane::PhotoCardExposure& v) const {
        return korvane::hashValues(v.focal, v.aperture, v.shutter, v.iso);
    }
};
