#pragma once

#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::Places {

// One of the world's cities as the bundled place data lists it. Texts are UTF-8; a field the
// data leaves out is empty.
struct City {
    std::string name;
    std::string state;
    std::string country;
    std::string countryCode;
    std::string timeZone; // IANA identifier
    double latitude = 0;
    double longitude = 0;
    unsigned population = 0;

    bool operator==(const City&) const = default;
};

// How many cities the data holds; indices run from 0 below it.
std::size_t cityCount();
// None for an index outside the data.
std::optional<City> city(std::size_t index);
// The great-circle distance between two points, in kilometres.
double kilometresBetween(double fromLatitude, double fromLongitude, double toLatitude, double toLongitude);

// The index of the city nearest the point, none when no city lies within `reachKilometres` or the
// point is not on the globe. A grid of one-degree cells is built on first use, once for the
// process; later calls look at the few cells around the point. Safe from any thread; the first
// call blocks while the grid is built.
std::optional<std::size_t> nearestCity(double latitude, double longitude, double reachKilometres);

// The indices of the cities whose names match the query, in the data's own order of relevance;
// empty when the stop is requested before or while it runs. Blocks: call it off the main thread.
std::vector<std::size_t> search(std::string_view query, std::stop_token stop = {});

} // namespace korvane::Places
