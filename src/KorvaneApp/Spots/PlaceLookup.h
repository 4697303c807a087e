#pragma once

#include "Concurrency/Async.h"
#include "KorvaneApp/Spots/SpotInspectorModel.h"
#include "KorvaneCore/geo/Geo.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane {

// A place found by name: where it is and the zone its clocks keep.
struct PlaceResult {
    std::string name;
    std::optional<std::string> area; // state and country
    GeoPoint coordinate;
    std::string timeZone; // IANA identifier, empty when unknown
    bool operator==(const PlaceResult&) const = default;
};

// Names the place at a coordinate: a display name and a city line, or nothing.
class Geocoder {
public:
    virtual ~Geocoder() = default;
    virtual Async<PlaceName> reverse(GeoPoint at) = 0;
};

// Places matching a typed text, nearest the visible region's centre first; a cancelled search
// gives an empty list.
class PlaceSearch {
public:
    virtual ~PlaceSearch() = default;
    virtual Async<std::vector<PlaceResult>> search(std::string text, GeoBounds region) = 0;
};

// Both over the world's cities bundled with the system (platform/Places): reverse geocoding is
// the nearest city within 50 km.
class OfflinePlaces final : public Geocoder, public PlaceSearch {
public:
    static constexpr double reachKilometres = 50;

    Async<PlaceName> reverse(GeoPoint at) override;
    Async<std::vector<PlaceResult>> search(std::string text, GeoBounds region) override;

    // The blocking work itself, for the worker pool (and tests).
    PlaceName nearest(GeoPoint at);
    std::vector<PlaceResult> find(std::string_view text, const GeoBounds& region, std::stop_token stop);

    static double kilometresBetween(GeoPoint a, GeoPoint b);
};

} // namespace korvane
