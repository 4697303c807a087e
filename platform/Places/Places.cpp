/*
 * Answers city lookups over the geonames library: by index, by nearness to a point and by name.
 * Indices are the library's own throughout, so a result of `nearestCity` or `search` can be passed
 * to `city`. Records are copied into plain strings and the library's object is freed before
 * returning, while the nearness lookup runs over a grid kept for the life of the process.
 */
#include "Places/Places.h"

#include <algorithm>
#include <cmath>
#include <geonames/geonames.h>
#include <map>
#include <utility>

namespace korvane::Places {

namespace {

std::string text(const gchar* value) {
    return value ? std::string(value) : std::string();
}

constexpr double pi = 3.141592653589793;

struct GridEntry {
    double latitude;
    double longitude;
    std::size_t index;
};

using Cell = std::pair<int, int>;

// Floors rather than truncates, so that cells on both sides of zero are one degree wide: -0.5 goes
// to -1 and 0.5 to 0, where truncation would put both into 0.
Cell cellOf(double latitude, double longitude) {
    return {static_cast<int>(std::floor(latitude)), static_cast<int>(std::floor(longitude))};
}

const std::map<Cell, std::vector<GridEntry>>& grid() {
    static const std::map<Cell, std::vector<GridEntry>> cells = [] {
        std::map<Cell, std::vector<GridEntry>> made;
        const std::size_t count = cityCount();
        for (std::size_t i = 0; i < count; ++i) {
            if (const auto found = city(i)) {
                made[cellOf(found->latitude, found->longitude)].push_back(
                    GridEntry{found->latitude, found->longitude, i});
            }
        }
        return made;
    }();
    return cells;
}

} // namespace

std::size_t cityCount() {
    const gint count = geonames_get_n_cities();
    return count > 0 ? static_cast<std::size_t>(count) : 0;
}

std::optional<City> city(std::size_t index) {
    if (index >= cityCount()) {
        return std::nullopt;
    }
    GeonamesCity* found = geonames_get_city(static_cast<gint>(index));
    if (!found) {
        return std::nullopt;
    }
    City result{text(geonames_city_get_name(found)),     text(geonames_city_get_state(found)),
                text(geonames_city_get_country(found)),  text(geonames_city_get_country_code(found)),
                text(geonames_city_get_timezone(found)), geonames_city_get_latitude(found),
                geonames_city_get_longitude(found),      geonames_city_get_population(found)};
    geonames_city_free(found);
    return result;
}

double kilometresBetween(double fromLatitude, double fromLongitude, double toLatitude, double toLongitude) {
    const double rad = pi / 180;
    const double dLat = (toLatitude - fromLatitude) * rad;
    const double dLon = (toLongitude - fromLongitude) * rad;
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2) + std::cos(fromLatitude * rad) *
                                                                   std::cos(toLatitude * rad) *
                                                                   std::sin(dLon / 2) * std::sin(dLon / 2);
    // Haversine formula. Rounding can push the root just above 1, where asin would give NaN, hence
    // the cap. One degree of latitude comes out at about 111.2 km.
    return 2 * 6371.0088 * std::asin(std::min(1.0, std::sqrt(h)));
}

std::optional<std::size_t> nearestCity(double latitude, double longitude, double reachKilometres) {
    // The reach test is written as a negation so that NaN is refused along with negative values.
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::fabs(latitude) > 90 ||
        !(reachKilometres >= 0)) {
        return std::nullopt;
    }
    const auto& cells = grid();
    // A degree of latitude is about 111 km; a degree of longitude shrinks towards the poles.
    const double reachDegrees = reachKilometres / 111.0;
    // The lower bound keeps the quotient below from exploding near a pole, where the cosine nears
    // zero. At latitude 60 with a reach of 100 km, 0.9 degrees of latitude become 1.8 of
    // longitude, which gives 2 rows and 3 columns to each side.
    const double shrink = std::max(std::cos(latitude * pi / 180), 0.01);
    const int latitudeCells = static_cast<int>(std::ceil(reachDegrees)) + 1;
    const int longitudeCells = std::min(180, static_cast<int>(std::ceil(reachDegrees / shrink)) + 1);
    const auto [row, column] = cellOf(latitude, longitude);
    const GridEntry* best = nullptr;
    double bestDistance = reachKilometres;
    for (int dy = -latitudeCells; dy <= latitudeCells; ++dy) {
        // Column 179 with dx 2 becomes -179, and column -180 with dx -1 becomes 179; adding 360
        // before the second remainder is what handles the negative case.
        for (int dx = -longitudeCells; dx <= longitudeCells; ++dx) {
            // Longitude cells wrap across 180.
            const int wrapped = ((column + dx + 180) % 360 + 360) % 360 - 180;
            const auto found = cells.find({row + dy, wrapped});
            if (found == cells.end()) {
                continue;
            }
            for (const auto& entry : found->second) {
                const double distance =
                    kilometresBetween(latitude, longitude, entry.latitude, entry.longitude);
                // The best distance starts at the reach itself, so a city exactly that far away
                // still counts; on a tie the one visited later wins.
                if (distance <= bestDistance) {
                    bestDistance = distance;
                    best = &entry;
                }
            }
        }
    }
    if (!best) {
        return std::nullopt;
    }
    return best->index;
}

std::vector<std::size_t> search(std::string_view query, std::stop_token stop) {
    if (stop.stop_requested()) {
        return {};
    }
    GCancellable* cancellable = g_cancellable_new();
    std::vector<std::size_t> indices;
    {
        // The query can take a while over the whole list; a stop cancels it where it is.
        std::stop_callback onStop(stop, [cancellable] { g_cancellable_cancel(cancellable); });
        const std::string nulTerminated(query);
        guint length = 0;
        GError* error = nullptr;
        gint* found = geonames_query_cities_sync(nulTerminated.c_str(), GEONAMES_QUERY_DEFAULT, &length,
                                                 cancellable, &error);
        if (found) {
            for (guint i = 0; i < length; ++i) {
                if (found[i] >= 0) {
                    indices.push_back(static_cast<std::size_t>(found[i]));
                }
            }
            g_free(found);
        }
        // The failure is not passed on: to the caller, a query that failed without results looks
        // like one without matches.
        if (error) {
            g_error_free(error);
        }
    }
    // Leaving the block destroyed the stop callback, waiting for it if it was running on another
    // thread, so nothing cancels through the pointer after the unref. A stop that came late still
    // discards the results.
    const bool cancelled = g_cancellable_is_cancelled(cancellable) || stop.stop_requested();
    g_object_unref(cancellable);
    if (cancelled) {
        return {};
    }
    return indices;
}

} // namespace korvane::Places
