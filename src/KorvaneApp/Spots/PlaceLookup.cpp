/*
 * Answers place lookups from the Places city data. The blocking work sits in nearest() and find(),
 * and the coroutines reverse() and search() hand that work to the shared worker pool. Cancellation
 * travels as a stop token from the awaiting task into the search.
 */
#include "KorvaneApp/Spots/PlaceLookup.h"

#include "Concurrency/Task.h"
#include "Concurrency/WorkerPool.h"
#include "Places/Places.h"

#include <algorithm>

namespace korvane {

namespace {

// Joins state and country without repeating a name: "Bavaria" and "Germany" give "Bavaria,
// Germany", equal names appear once, and a lone country gets no comma. Both empty gives no area.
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
    return Places::kilometresBetween(a.latitude, a.longitude, b.latitude, b.longitude);
}

PlaceName OfflinePlaces::nearest(GeoPoint at) {
    const auto index = Places::nearestCity(at.latitude, at.longitude, reachKilometres);
    const auto city = index ? Places::city(*index) : std::nullopt;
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
        // A stop part way discards what was gathered, so a partial list never passes for a full
        // answer.
        if (stop.stop_requested()) {
            return {};
        }
        if (const auto city = Places::city(index)) {
            results.push_back(
                PlaceResult{city->name, areaOf(*city), {city->latitude, city->longitude}, city->timeZone});
        }
    }
    const GeoPoint centre = region.center();
    // The stable sort leaves places at equal distance in the order the search returned them.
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
    // Cancellation may arrive after find() has finished its list, so it is checked again here.
    if (isCancelled()) {
        co_return std::vector<PlaceResult>{};
    }
    co_return found;
}

} // namespace korvane
