#pragma once

#include "KorvaneCore/geo/Geo.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace korvane::Text {
class Locale;
}

namespace korvane {

// One remote image: a pin's cover, the inspector's hero, a photo tile.
struct SpotCover {
    std::string url;
    std::optional<std::string> blurhash;
    int rotation = 0; // degrees, 0 ... 359
    std::optional<double> aspect;

    bool operator==(const SpotCover&) const = default;
};

// The kinds of pin, outside SpotPin so that it is default-constructible while still incomplete.
struct SpotPinSpot {
    std::string id;
    int spotCount = 1; // spots the service merged into this entry at the asked zoom
    bool operator==(const SpotPinSpot&) const = default;
};
struct SpotPinShots {
    std::string cell;
    bool operator==(const SpotPinShots&) const = default;
};
struct SpotPinDropped {
    bool operator==(const SpotPinDropped&) const = default;
};

// One thing on the spots map. Its id tells where it came from: "spot:" and the spot id, "cell:"
// and the cell key of the user's own photo map, or "dropped" for the one pin placed by hand,
// wherever it stands (so data per dropped place is keyed by coordinate, never by id).
struct SpotPin {
    using Spot = SpotPinSpot;
    using Shots = SpotPinShots;
    using Dropped = SpotPinDropped;
    using Kind = std::variant<Spot, Shots, Dropped>;

    std::string id;
    Kind kind;
    GeoPoint coordinate;
    std::optional<GeoBounds> bounds;
    std::string title;
    std::optional<std::string> place;
    std::int64_t photoCount = 0;
    std::optional<SpotCover> cover;

    bool operator==(const SpotPin&) const = default;

    static constexpr const char* droppedId = "dropped";

    // What the pin counts for wherever pins are summed, so that a cluster's badge and the count
    // of what is in view agree: the spots a spot pin merges, the photos of a cell, nothing for the
    // dropped pin.
    std::int64_t tally() const;

    // "Lisbon, 12 spots, selected", "Photos here, 3 photos", "Dropped Pin".
    std::string accessibilityLabel(bool selected, const Text::Locale& locale) const;
    // "38.7223° N, 9.1393° W", with a point whatever the locale.
    static std::string coordinateText(double latitude, double longitude);
};

struct SpotPhotoItem {
    std::int64_t id = 0;
    std::string title;
    SpotCover cover;
    bool isOwn = false; // opened in the application's viewer rather than on the public page

    bool operator==(const SpotPhotoItem&) const = default;
};

// What the inspector shows of a loaded place; photoCount is the service's total, photos a first
// handful. `coordinate` is where a spot itself lies, as the service says; a pin that merges
// several spots stands elsewhere, at their middle. None for a cell or a dropped place.
struct SpotDetail {
    std::string title;
    std::optional<std::string> place;
    std::int64_t photoCount = 0;
    std::optional<SpotCover> cover;
    std::vector<SpotPhotoItem> photos;
    std::optional<GeoPoint> coordinate;

    bool operator==(const SpotDetail&) const = default;
};

} // namespace korvane

template <> struct std::hash<korvane::SpotCover> {
    std::size_t operator()(const korvane::SpotCover& cover) const noexcept;
};
template <> struct std::hash<korvane::SpotPin> {
    std::size_t operator()(const korvane::SpotPin& pin) const noexcept;
};
template <> struct std::hash<korvane::SpotPhotoItem> {
    std::size_t operator()(const korvane::SpotPhotoItem& item) const noexcept;
};
