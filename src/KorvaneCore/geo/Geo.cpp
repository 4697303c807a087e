#include "KorvaneCore/geo/Geo.h"

#include "KorvaneCore/json/ValueHash.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace korvane {

namespace {

constexpr double pi = 3.141592653589793;
constexpr double rad = pi / 180;

// std::max and std::min hand back a NaN first operand; here a NaN edge gives the limit instead.
double atLeast(double value, double limit) {
    return std::fmax(value, limit);
}
double atMost(double value, double limit) {
    return std::fmin(value, limit);
}

} // namespace

// Every step is exact: the remainder of fmod is, and so is one turn added to or taken from a
// remainder at least half a turn long. Shifting by 180 before the remainder (or by 540) would
// round, and a longitude a hair below -180 would come out as 180.
double wrappedLongitude(double longitude) {
    double wrapped = std::fmod(longitude, 360);
    if (wrapped >= 180) {
        wrapped -= 360;
    } else if (wrapped < -180) {
        wrapped += 360;
    }
    return wrapped;
}

GeoPoint GeoPoint::offset(double bearing, double degrees) const {
    const double b = bearing * rad;
    return GeoPoint{latitude + degrees * std::cos(b),
                    longitude + degrees * std::sin(b) / std::max(std::cos(latitude * rad), 0.05)};
}

GeoBounds GeoBounds::around(double centerLatitude, double centerLongitude, double latitudeSpan,
                            double longitudeSpan) {
    GeoBounds box;
    box.south = atLeast(centerLatitude - latitudeSpan * 0.5, -90);
    box.north = atMost(centerLatitude + latitudeSpan * 0.5, 90);
    if (longitudeSpan >= 360) {
        box.west = -180;
        box.east = 180;
    } else {
        const double half = longitudeSpan * 0.5;
        box.west = wrappedLongitude(centerLongitude - half);
        box.east = wrappedLongitude(centerLongitude + half);
    }
    return box;
}

double GeoBounds::longitudeSpan() const {
    const double e = east < west ? east + 360 : east;
    return e - west;
}

GeoPoint GeoBounds::center() const {
    double longitude = west + longitudeSpan() * 0.5;
    if (longitude > 180) {
        longitude -= 360;
    }
    return GeoPoint{(south + north) * 0.5, longitude};
}

bool GeoBounds::contains(const GeoPoint& point) const {
    if (!(point.latitude >= south && point.latitude <= north)) {
        return false;
    }
    if (east < west) {
        return point.longitude >= west || point.longitude <= east;
    }
    return point.longitude >= west && point.longitude <= east;
}

int MapZoom::level(double longitudeSpan) {
    const double span = std::isnan(longitudeSpan) ? 0.0001 : std::max(longitudeSpan, 0.0001);
    const double z = std::floor(std::log2(360 / span));
    return static_cast<int>(std::clamp(z, 0.0, 20.0));
}

namespace {

std::optional<int> tileNumber(std::string_view piece) {
    // The integer reader of the tile keys takes one leading "+", as the service's own does.
    if (!piece.empty() && piece.front() == '+') {
        piece.remove_prefix(1);
        if (!piece.empty() && (piece.front() == '+' || piece.front() == '-')) {
            return std::nullopt;
        }
    }
    if (piece.empty()) {
        return std::nullopt;
    }
    long long value = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (error != std::errc() || end != piece.data() + piece.size()) {
        return std::nullopt;
    }
    if (value < 0 || value >= SpotTile::gridSize) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

} // namespace

std::optional<SpotTile> SpotTile::fromKey(std::string_view key) {
    std::vector<std::string_view> pieces;
    std::size_t from = 0;
    while (true) {
        const std::size_t dash = key.find('-', from);
        if (dash == std::string_view::npos) {
            pieces.push_back(key.substr(from));
            break;
        }
        pieces.push_back(key.substr(from, dash - from));
        from = dash + 1;
    }
    if (pieces.size() != 3 || pieces[0] != "18") {
        return std::nullopt;
    }
    const auto x = tileNumber(pieces[1]);
    const auto y = tileNumber(pieces[2]);
    if (!x || !y) {
        return std::nullopt;
    }
    return SpotTile{*x, *y};
}

std::string SpotTile::key() const {
    return "18-" + std::to_string(x) + "-" + std::to_string(y);
}

GeoPoint SpotTile::center() const {
    const double n = gridSize;
    const double longitude = (x + 0.5) / n * 360 - 180;
    const double latitude = std::atan(std::sinh((1 - 2 * (y + 0.5) / n) * pi)) * 180 / pi;
    return GeoPoint{latitude, longitude};
}

} // namespace korvane

std::size_t std::hash<korvane::GeoPoint>::operator()(const korvane::GeoPoint& point) const noexcept {
    return korvane::hashValues(point.latitude, point.longitude);
}

std::size_t std::hash<korvane::GeoBounds>::operator()(const korvane::GeoBounds& bounds) const noexcept {
    return korvane::hashValues(bounds.south, bounds.west, bounds.north, bounds.east);
}

std::size_t std::hash<korvane::SpotTile>::operator()(const korvane::SpotTile& tile) const noexcept {
    return korvane::hashValues(tile.x, tile.y);
}
