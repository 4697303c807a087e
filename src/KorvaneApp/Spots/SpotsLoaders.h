#pragma once

#include "Base/Error.h"
#include "Concurrency/Async.h"
#include "KorvaneApp/Spots/SpotInspectorModel.h"
#include "KorvaneApp/Spots/SpotPin.h"
#include "KorvaneApp/Spots/SpotsMapModel.h"
#include "KorvaneCore/geo/Geo.h"
#include "Text/TimeZone.h"

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

class NetworkService;
class Geocoder;

// The service answered the spot query without a spot.
class SpotsLoadError : public Error {
public:
    enum class Kind { notFound };

    explicit SpotsLoadError(Kind kind);
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

// The names single spots have at the service, as asked so far this run. The spots map names an
// entry after its city, so that two spots of one city would read alike; a spot's name is its own.
class SpotNames {
public:
    // Names kept at most; past it the oldest half is forgotten (and asked again when seen).
    static constexpr std::size_t capacity = 4000;

    std::optional<std::string> name(const std::string& spotId) const;
    void remember(const std::string& spotId, std::string name);
    std::size_t size() const { return names_.size(); }

private:
    std::map<std::string, std::string> names_;
    std::vector<std::string> order_;
};

// The signed-in user's public handle at the moment it is asked; none when signed out or without one.
using SlugProvider = std::function<std::optional<std::string>()>;

// Every query below asks the service itself (never a cached answer) and takes an answer that
// carries data even when it also lists errors; the service's failures pass through unchanged.

// Public photo spots in the box, one pin per entry in the service's order.
Async<std::vector<SpotPin>> loadSpotsMapPins(std::shared_ptr<NetworkService> network, GeoBounds bounds,
                                             int zoom);
// The pins with each single spot titled with its own name: the ones already known at once, and
// up to 40 more per call asked of the service, busiest first, four at a time. A spot whose name
// cannot be had keeps its title. Cancellation passes through.
Async<std::vector<SpotPin>> namedSpots(std::shared_ptr<NetworkService> network,
                                       std::shared_ptr<SpotNames> names, std::vector<SpotPin> pins);
// Cells of the user's own photo map; their covers are fetched on their own.
Async<std::vector<SpotPin>> loadShotCells(std::shared_ptr<NetworkService> network, GeoBounds bounds,
                                          int zoom);
// The newest photo of the cell as its cover; none for an empty cell.
Async<std::optional<SpotCover>> loadShotsCover(std::shared_ptr<NetworkService> network, std::string cell);
// The area holding the user's own photos; none when there are none.
Async<std::optional<GeoBounds>> loadHomeBounds(std::shared_ptr<NetworkService> network);
// Throws SpotsLoadError (notFound) when the spot is gone. The place is the pin's, unchanged.
Async<SpotDetail> loadSpotDetail(std::shared_ptr<NetworkService> network, SlugProvider slug,
                                 std::string spotId, std::optional<std::string> place);
Async<SpotDetail> loadShotsDetail(std::shared_ptr<NetworkService> network, std::string cell);
// The geocoder's name and city line, trimmed, the line left out when it repeats the name; never
// throws (a failing geocoder gives neither).
Async<PlaceName> lookUpPlace(std::shared_ptr<Geocoder> geocoder, GeoPoint at);
// The zone the service names for the pin's place on that day; none when the name is no zone
// this system knows.
Async<std::optional<Text::TimeZone>> loadSpotTimeZone(std::shared_ptr<NetworkService> network, SpotPin pin,
                                                      std::string dayKey);

// The map model's and the inspector's loaders over the service (and the geocoder).
SpotsMapLoaders liveSpotsMapLoaders(std::shared_ptr<NetworkService> network);
SpotInspectorLoaders liveSpotInspectorLoaders(std::shared_ptr<NetworkService> network, SlugProvider slug,
                                              std::shared_ptr<Geocoder> geocoder);

} // namespace korvane
