#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvane::testing {

// The map tiles of the local service: "/tiles/{z}/{x}/{y}.png" below its base address.
inline constexpr std::string_view localTilesPath = "/tiles/";
std::string localTileTemplate(const std::string& baseURL);

// The PNG of the tile a path names, made on the spot: invented land and water, the same for every
// run, so a person trying the application sees a map that pans and zooms. None for a path that
// names no tile of the grid.
std::optional<std::string> localTilePNG(std::string_view path);

} // namespace korvane::testing
