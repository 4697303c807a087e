#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// The same meridian as a longitude in -180 ..< 180; one already there is kept as it is. A value
// that is not finite gives NaN.
double wrappedLongitude(double longitude);

// Degrees, latitude positive north and longitude positive east.
struct GeoPoint {
    double latitude = 0;
    double longitude = 0;

    bool operator==(const GeoPoint&) const = default;

    // A step of `degrees` of latitude along the bearing (clockwise from north). The longitude part
    // is divided by the cosine of the latitude, floored at 0.05 so it stays finite near the poles.
    // Neither clamped nor wrapped.
    GeoPoint offset(double bearing, double degrees) const;
};

// A latitude/longitude box. One whose east lies below its west wraps across longitude 180.
// contains() expects south <= north, and west <= east when it does not wrap; any other box
// contains no point of its own and is not an error.
struct GeoBounds {
    double south = 0;
    double west = 0;
    double north = 0;
    double east = 0;

    bool operator==(const GeoBounds&) const = default;

    // The box around a centre with the given spans: latitudes clamped to ±90, longitudes wrapped
    // into -180 ..< 180 (not clamped), the whole world for a longitude span of 360 or more.
    static GeoBounds around(double centerLatitude, double centerLongitude, double latitudeSpan,
                            double longitudeSpan);

    bool crossesAntimeridian() const { return east < west; }
    double latitudeSpan() const { return north - south; }
    double longitudeSpan() const;
    GeoPoint center() const;
    bool contains(const GeoPoint& point) const;
};

namespace MapZoom {
// The zoom level of a map query for the visible longitude span: floor(log2(360 / span)) in 0 ... 20.
int level(double longitudeSpan);
} // namespace MapZoom

// One Web-Mercator tile at zoom 18; its key "18-x-y" names a spot in routes.
struct SpotTile {
    static constexpr int zoom = 18;
    static constexpr int gridSize = 262144;

    int x = 0;
    int y = 0;

    bool operator==(const SpotTile&) const = default;

    // None unless the text is "18-x-y" with x and y in 0 ... 262143.
    static std::optional<SpotTile> fromKey(std::string_view key);
    std::string key() const;
    GeoPoint center() const;
};

} // namespace korvane

template <> struct std::hash<korvane::GeoPoint> {
    std::size_t operator()(const korvane::GeoPoint& point) const noexcept;
};
template <> struct std::hash<korvane::GeoBounds> {
    std::size_t operator()(const korvane::GeoBounds& bounds) const noexcept;
};
template <> struct std::hash<korvane::SpotTile> {
    std::size_t operator()(const korvane::SpotTile& tile) const noexcept;
};
