#pragma once

#include "KorvaneApp/Widgets/MapCamera.h"

#include <QRectF>
#include <compare>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// One square of the XYZ tile grid: 2^z columns and rows at zoom z, x east and y south from the
// world's top-left corner.
struct TileKey {
    int z = 0;
    int x = 0;
    int y = 0;
    auto operator<=>(const TileKey&) const = default;
    // The tile of the zoom above that holds this one; none at zoom 0.
    std::optional<TileKey> parent() const;
};

// An http(s) address with "{z}", "{x}" and "{y}" where a tile's numbers go, such as
// "https://tiles.example.com/{z}/{x}/{y}.png".
class TileURLTemplate {
public:
    // The environment variable that names the map's tiles; none set means no tiles.
    static constexpr const char* variable = "KORVANE_TILE_URL";

    // None with `error` set for a text that is no such address.
    static std::optional<TileURLTemplate> parse(std::string_view text, std::string* error = nullptr);
    // The template of KORVANE_TILE_URL: none when the variable is missing or empty, and none with
    // `error` set when it is not a template.
    static std::optional<TileURLTemplate> configured(const std::map<std::string, std::string>& environment,
                                                     std::string* error = nullptr);

    const std::string& text() const { return text_; }
    std::string url(const TileKey& key) const;

private:
    explicit TileURLTemplate(std::string text)
        : text_(std::move(text)) {}
    std::string text_;
};

// A tile where the viewport draws it: its key (x wrapped into the grid) and its rectangle in
// viewport points (left of 0 or beyond the width for the world's repeats).
struct TilePlacement {
    TileKey key;
    QRectF rect;
    bool operator==(const TilePlacement&) const = default;
};

// The zoom whose tiles the camera draws on a screen of `pixelRatio` pixels a point: the level
// nearest the one whose tile pixels match the screen's, at most `maxTileZoom`.
int tileZoom(const MapCamera& camera, int maxTileZoom, double pixelRatio = 1);
// Every tile that covers some of the viewport, nearest the centre first; rows above or below the
// world are left out. A tile that shows twice (a world narrower than the viewport) is placed once
// for each copy.
std::vector<TilePlacement> visibleTiles(const MapCamera& camera, int maxTileZoom = 19, double pixelRatio = 1);

} // namespace korvane
