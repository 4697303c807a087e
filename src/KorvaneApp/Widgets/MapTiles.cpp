/*
 * Works out which map tiles a camera shows and the address each one is downloaded from. An address
 * text is checked once, in parse; after that, url only substitutes numbers and checks nothing
 * again. visibleTiles takes its level from tileZoom, lays that level's grid over the viewport and
 * sorts the tiles by distance from the centre. The functions keep no state between calls, so a
 * result depends on the arguments alone.
 */
#include "KorvaneApp/Widgets/MapTiles.h"

#include "Text/ASCIICase.h"

#include <algorithm>
#include <cmath>

namespace korvane {

// Each zoom doubles the columns and rows, so halving both finds the tile above: {3, 5, 2} gives
// {2, 2, 1}.
std::optional<TileKey> TileKey::parent() const {
    if (z <= 0) {
        return std::nullopt;
    }
    return TileKey{z - 1, x / 2, y / 2};
}

namespace {

// The address as an error message may show it: tile services take their keys in the query or as
// user information, so both are left out.
std::string shownAddress(std::string_view text) {
    // Without a "?" or "#" the search gives npos, which keeps the whole text, and no ellipsis is
    // added.
    std::string shown(text.substr(0, text.find_first_of("?#")));
    if (shown.size() < text.size()) {
        shown += "?…";
    }
    const std::size_t scheme = shown.find("://");
    const std::size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
    const std::size_t at = shown.find('@', hostStart);
    // Only an "@" before the first slash ends user information; a later one belongs to the path.
    // Without a slash, find returns npos, which is larger than any position, so the test still
    // holds.
    if (at != std::string::npos && at < shown.find('/', hostStart)) {
        shown.replace(hostStart, at - hostStart, "…");
    }
    return shown;
}

} // namespace

std::optional<TileURLTemplate> TileURLTemplate::parse(std::string_view text, std::string* error) {
    auto fail = [&](std::string reason) -> std::optional<TileURLTemplate> {
        if (error) {
            *error = std::string(variable) + " \"" + shownAddress(text) + "\": " + reason;
        }
        return std::nullopt;
    };
    const std::string lower = Text::asciiLowercased(text);
    const bool https = lower.starts_with("https://");
    if (!https && !lower.starts_with("http://")) {
        return fail("a tile address starts with https:// or http://");
    }
    const std::size_t hostStart = https ? 8 : 7;
    if (hostStart >= text.size()) {
        return fail("the address names no host");
    }
    // An address without a path ends with its host.
    const std::string_view host = text.substr(hostStart, text.find_first_of("/?#", hostStart) - hostStart);
    if (host.empty()) {
        return fail("the address names no host");
    }
    if (text.find(' ') != std::string_view::npos) {
        return fail("an address holds no spaces");
    }
    // The cast keeps UTF-8 bytes above 0x7F from being negative where char is signed, which would
    // reject them as control characters.
    if (std::any_of(text.begin(), text.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\x7f'; })) {
        return fail("an address holds no control characters");
    }
    for (const char* field : {"{z}", "{x}", "{y}"}) {
        if (text.find(field) == std::string_view::npos) {
            return fail(std::string("the address has no ") + field + " (as in https://host/{z}/{x}/{y}.png)");
        }
    }
    if (host.find('{') != std::string_view::npos) {
        return fail("the host of a tile address is fixed");
    }
    return TileURLTemplate(std::string(text));
}

std::optional<TileURLTemplate>
TileURLTemplate::configured(const std::map<std::string, std::string>& environment, std::string* error) {
    // An unset or empty variable leaves `error` untouched, unlike a malformed one.
    auto found = environment.find(variable);
    if (found == environment.end() || found->second.empty()) {
        return std::nullopt;
    }
    return parse(found->second, error);
}

std::string TileURLTemplate::url(const TileKey& key) const {
    std::string out;
    out.reserve(text_.size() + 16);
    for (std::size_t i = 0; i < text_.size();) {
        // Near the end the piece is shorter than three characters and matches no field, so it is
        // copied as it is.
        auto field = std::string_view(text_).substr(i, 3);
        if (field == "{z}" || field == "{x}" || field == "{y}") {
            out += std::to_string(field[1] == 'z' ? key.z : field[1] == 'x' ? key.x : key.y);
            i += 3;
        } else {
            out += text_[i++];
        }
    }
    return out;
}

// A denser screen needs a deeper level: at zoom 3.4 a ratio of 2 adds log2(2) = 1, and 4.4 rounds
// to 4. Ratios of 1 or less, infinite or NaN add nothing. The inner max keeps the upper bound of
// clamp from falling below its lower one.
int tileZoom(const MapCamera& camera, int maxTileZoom, double pixelRatio) {
    const double sharper = pixelRatio > 1 && std::isfinite(pixelRatio) ? std::log2(pixelRatio) : 0;
    return std::clamp(static_cast<int>(std::lround(camera.zoom + sharper)), 0, std::max(maxTileZoom, 0));
}

std::vector<TilePlacement> visibleTiles(const MapCamera& camera, int maxTileZoom, double pixelRatio) {
    std::vector<TilePlacement> tiles;
    const double width = camera.viewport.width();
    const double height = camera.viewport.height();
    // Written as negations so that a NaN size also returns no tiles.
    if (!(width > 0) || !(height > 0)) {
        return tiles;
    }
    const int z = tileZoom(camera, maxTileZoom, pixelRatio);
    const int count = 1 << z;
    // Tiles of zoom z drawn at the camera's zoom.
    const double side = MapCamera::tileSize * std::exp2(camera.zoom - z);
    const QPointF origin = camera.origin();
    // Whole points: adjacent tiles then meet without a seam.
    const int firstColumn = static_cast<int>(std::floor(origin.x() / side));
    // The last column is the last one that starts before the right edge. With a side of 256, an
    // origin of 0 and a width of 512, it is ceil(2) - 1 = 1, so a tile that only touches the edge
    // is left out.
    const int lastColumn = static_cast<int>(std::ceil((origin.x() + width) / side)) - 1;
    const int firstRow = std::max(static_cast<int>(std::floor(origin.y() / side)), 0);
    const int lastRow = std::min(static_cast<int>(std::ceil((origin.y() + height) / side)) - 1, count - 1);
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = firstColumn; column <= lastColumn; ++column) {
            // The % operator keeps the sign, hence the second step: column -1 of 4 becomes 3. The
            // rectangle below uses the unwrapped column, so each repeat of the world gets its own
            // place.
            const int x = ((column % count) + count) % count;
            const QRectF rect(column * side - origin.x(), row * side - origin.y(), side, side);
            tiles.push_back({{z, x, row}, rect});
        }
    }
    const QPointF middle(width / 2, height / 2);
    // Squared distances order the same as real ones. The stable sort leaves equally distant tiles
    // in row and column order.
    std::stable_sort(tiles.begin(), tiles.end(), [&](const TilePlacement& a, const TilePlacement& b) {
        const QPointF da = a.rect.center() - middle;
        const QPointF db = b.rect.center() - middle;
        return QPointF::dotProduct(da, da) < QPointF::dotProduct(db, db);
    });
    return tiles;
}

} // namespace korvane
