#pragma once

#include "Base/Error.h"
#include "Concurrency/Async.h"
#include "KorvaneApp/Spots/SpotInspectorModel.h"
#include "KorvaneApp/Spots/SpotPin.h"
#include "KorvaneApp/Spots/SpotsMapModel.h"
#include "KorvaneCore/geo/Geo.h"
#include "Text/TimeZone.h"

#include <functional>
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

// The signed-in user's public handle at the moment it is asked; none when signed out or without one.
using SlugProvider = std::function<std::optional<std::string>()>;

// Every query below asks the service itself (never a cached answer) and takes an answer that
// carries data even when it also lists errors; the service's failures pass through unchanged.

// Public photo spots in the box, one pin per entry in the service's order.
Async<std::vector<SpotPin>> loadSpotsMapPins(std::shared_ptr<NetworkService> network, GeoBounds bounds,
                                             int zoom);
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
