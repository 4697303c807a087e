#include "KorvaneApp/Spots/PlaceLookup.h"

#include "Concurrency/Task.h"
#include "Concurrency/WorkerPool.h"
#include "Places/Places.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace korvane {

namespace {

constexpr double pi = 3.141592653589793;

std::pair<int, int> cellOf(GeoPoint at) {
    return {static_cast<int>(std::floor(at.latitude)), static_cast<int>(std::floor(at.longitude))};
}

std::optional<std::string> areaOf(const Places::City& city) {
    std::string area = city.state;
    if (!city.country.empty() && city.country != city.state) {
        area += (area.empty() ? "" : ", ") + city.country;
    }
    if (area.empty()) {
        return std::nullopt;
    }
    return area;
}

} // namespace

double OfflinePlaces::kilometresBetween(GeoPoint a, GeoPoint b) {
    const double rad = pi / 180;
    const double dLat = (b.latitude - a.latitude) * rad;
    const double dLon = (b.longitude - a.longitude) * rad;
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2) + std::cos(a.latitude * rad) *
                                                                   std::cos(b.latitude * rad) *
                                                                   std::sin(dLon / 2) * std::sin(dLon / 2);
    return 2 * 6371.0088 * std::asin(std::min(1.0, std::sqrt(h)));
}

void OfflinePlaces::buildGrid() {
    std::call_once(built_, [this] {
        const std::size_t count = Places::cityCount();
        for (std::size_t i = 0; i < count; ++i) {
            if (const auto city = Places::city(i)) {
                const GeoPoint at{city->latitude, city->longitude};
                grid_[cellOf(at)].push_back(Entry{at, i});
            }
        }
    });
}

PlaceName OfflinePlaces::nearest(GeoPoint at) {
    if (!std::isfinite(at.latitude) || !std::isfinite(at.longitude) || std::fabs(at.latitude) > 90) {
        return {};
    }
    buildGrid();
    // 50 km is under half a degree of latitude; a degree of longitude shrinks towards the poles.
    const double reachDegrees = reachKilometres / 111.0;
    const double shrink = std::max(std::cos(at.latitude * pi / 180), 0.01);
    const int latitudeCells = static_cast<int>(std::ceil(reachDegrees)) + 1;
    const int longitudeCells = std::min(180, static_cast<int>(std::ceil(reachDegrees / shrink)) + 1);
    const auto [row, column] = cellOf(at);
    const Entry* best = nullptr;
    double bestDistance = reachKilometres;
    for (int dy = -latitudeCells; dy <= latitudeCells; ++dy) {
        for (int dx = -longitudeCells; dx <= longitudeCells; ++dx) {
            // Longitude cells wrap across 180.
            const int wrapped = ((column + dx + 180) % 360 + 360) % 360 - 180;
            const auto found = grid_.find({row + dy, wrapped});
            if (found == grid_.end()) {
                continue;
            }
            for (const auto& entry : found->second) {
                const double distance = kilometresBetween(at, entry.at);
                if (distance <= bestDistance) {
                    bestDistance = distance;
                    best = &entry;
                }
            }
        }
    }
    if (!best) {
        return {};
    }
    const auto city = Places::city(best->index);
    if (!city) {
        return {};
    }
    return PlaceName{city->name, areaOf(*city)};
}

std::vector<PlaceResult> OfflinePlaces::find(std::string_view text, const GeoBounds& region,
                                             std::stop_token stop) {
    std::vector<PlaceResult> results;
    const auto indices = Places::search(text, stop);
    for (const auto index : indices) {
        if (stop.stop_requested()) {
            return {};
        }
        if (const auto city = Places::city(index)) {
            results.push_back(
                PlaceResult{city->name, areaOf(*city), {city->latitude, city->longitude}, city->timeZone});
        }
    }
    const GeoPoint centre = region.center();
    std::stable_sort(results.begin(), results.end(), [&](const PlaceResult& a, const PlaceResult& b) {
        return kilometresBetween(centre, a.coordinate) < kilometresBetween(centre, b.coordinate);
    });
    return results;
}

Async<PlaceName> OfflinePlaces::reverse(GeoPoint at) {
    co_return co_await WorkerPool::shared().run([this, at] { return nearest(at); });
}

Async<std::vector<PlaceResult>> OfflinePlaces::search(std::string text, GeoBounds region) {
    const auto stop = currentTask().stopToken();
    auto found =
        co_await WorkerPool::shared().run([this, text, region, stop] { return find(text, region, stop); });
    if (isCancelled()) {
        co_return std::vector<PlaceResult>{};
    }
    co_return found;
}

} // namespace korvane
