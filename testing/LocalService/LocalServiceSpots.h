#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane {
class OrderedJSON;
}

namespace korvane::testing {

// Where a photo was taken and its pixel size, as its file tells them.
struct PhotoPlacement {
    std::optional<std::pair<double, double>> position; // latitude, longitude
    std::optional<std::pair<int, int>> size;
};
// Read from the file's EXIF; nothing for a file that names no position.
PhotoPlacement placementOf(const std::string& storedPath);

// A photo the service took in, as the photo map reads it, with where it was taken (read from its
// file once by the caller, who keeps it).
struct ReceivedPhoto {
    std::int64_t imageId = 0;
    std::string name;
    PhotoPlacement placement;
};

// Whether the operation is one of the spots map's, the photo map's or the sun plans'.
bool isSpotsOperation(std::string_view operation);

// The "data" of such an operation: a handful of public spots around the world (each with its
// photos and the zone its clocks keep) merged into clusters by zoom, the photo map of the
// received photos that carry a GPS position, in cells by zoom, and the sun plans of a spot or a
// coordinate. Throws std::invalid_argument for variables it cannot take (the request is then
// answered as failed).
OrderedJSON spotsData(std::string_view operation, const OrderedJSON* variables,
                      const std::vector<ReceivedPhoto>& received, const std::string& baseURL);

// The spot photos' pictures the spots operations give out: "/spots-media/<id>.jpg" and
// "/spots-media/<id>-thumb.jpg" below the base address.
inline constexpr std::string_view spotsMediaPath = "/spots-media/";

// The JPEG a path below `spotsMediaPath` names, made on the spot: a sky over a horizon in the
// photo's own colours, the same for every run. None for a path that names no spot photo.
std::optional<std::string> spotMediaJPEG(std::string_view path);

} // namespace korvane::testing
