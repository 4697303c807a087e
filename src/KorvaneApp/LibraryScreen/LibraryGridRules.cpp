/*
 * Pure calculations behind the photo grid: tile sizes, the snapshot of sections and items made
 * from the screen state, row numbers for paging, and the check mark, image source and texts of a
 * tile. The functions keep no state, so results depend on the arguments alone. librarySnapshot
 * returns items that point into the content it was given, which must therefore outlive the
 * snapshot.
 */
#include "KorvaneApp/LibraryScreen/LibraryGridRules.h"

#include "KorvaneApp/Library/PhotoDetail.h"
#include "Text/Locale.h"

#include <algorithm>
#include <cmath>

namespace korvane {

// Each size is held to at least 1 and the columns to at least 1, so a tiny or zero width gives no
// negative size or division by zero. A tile 201 wide gets a height of 151, rounded from 150.75,
// while skeletonHeight keeps the fraction.
LibraryTileMetrics libraryTileMetrics(double containerWidth, int columns) {
    const int n = std::max(columns, 1);
    LibraryTileMetrics metrics;
    metrics.contentWidth = std::max(containerWidth - 2 * libraryGridMargin, 1.0);
    metrics.width = std::max((metrics.contentWidth - (n - 1) * libraryGridSpacing) / n, 1.0);
    metrics.height = std::max(std::round(0.75 * metrics.width), 1.0);
    metrics.skeletonHeight = std::max(0.75 * metrics.width, 1.0);
    return metrics;
}

int libraryColumns(LibraryTileSize size, double containerWidth) {
    return columnCount(size, containerWidth - 2 * libraryGridMargin, libraryGridSpacing);
}

int LibraryGridSnapshot::itemCount() const {
    int count = 0;
    for (const auto& section : items) {
        count += static_cast<int>(section.size());
    }
    return count;
}

// sections and items run in parallel: each section added gets exactly one list of items. A grid
// with no groups yields no sections at all, while any content other than a grid or loading becomes
// one section with a single message item.
LibraryGridSnapshot librarySnapshot(const LibraryScreenState::Content& content, int columns) {
    LibraryGridSnapshot snapshot;
    if (const auto* grid = std::get_if<LibraryScreenState::Grid>(&content)) {
        snapshot.sections.reserve(grid->groups.size());
        snapshot.items.reserve(grid->groups.size());
        for (const auto& group : grid->groups) {
            snapshot.sections.push_back({LibraryGridSection::Kind::day, group.date, group.label});
            auto& items = snapshot.items.emplace_back();
            items.reserve(group.photos.size());
            for (const auto& photo : group.photos) {
                // A borrowed pointer; the group in the content keeps the photo alive.
                items.push_back({LibraryGridItem::Kind::photo, 0, photo.get()});
            }
        }
    } else if (std::holds_alternative<LibraryScreenState::Loading>(content)) {
        snapshot.sections.push_back({LibraryGridSection::Kind::skeleton, {}, {}});
        auto& items = snapshot.items.emplace_back();
        for (int i = 0; i < std::max(columns, 1) * librarySkeletonRows; ++i) {
            items.push_back({LibraryGridItem::Kind::skeleton, i, nullptr});
        }
    } else {
        snapshot.sections.push_back({LibraryGridSection::Kind::message, {}, {}});
        snapshot.items.push_back({{LibraryGridItem::Kind::message, 0, nullptr}});
    }
    return snapshot;
}

// A day takes one row for its header, its photos divided by the columns and rounded up, and one
// further row for every day but the first. With 4 columns and 5 photos in the first day, that day
// fills 2 + 1 = 3 rows, so item 5 of section 1 is in row 3 + 2 + 5 / 4 = 6, counting from 0.
std::int64_t libraryRowOfItem(const std::vector<PhotoDateGroup>& groups, int columns, int section, int item) {
    const std::int64_t n = std::max(columns, 1);
    std::int64_t row = 0;
    for (int s = 0; s < section && s < static_cast<int>(groups.size()); ++s) {
        const auto photos = static_cast<std::int64_t>(groups[std::size_t(s)].photos.size());
        row += (photos + n - 1) / n + 1 + (s > 0 ? 1 : 0);
    }
    return row + (section > 0 ? 2 : 1) + item / n;
}

std::int64_t libraryRowCount(const std::vector<PhotoDateGroup>& groups, int columns) {
    if (groups.empty()) {
        return 0;
    }
    const auto last = static_cast<int>(groups.size()) - 1;
    const std::int64_t n = std::max(columns, 1);
    const auto photos = static_cast<std::int64_t>(groups.back().photos.size());
    // The last day's header row plus its photo rows, after everything before it.
    return libraryRowOfItem(groups, columns, last, 0) + (photos + n - 1) / n;
}

LibraryRowGeometry libraryRowGeometry(const std::vector<LibraryHeaderFrame>& headers) {
    LibraryRowGeometry geometry;
    for (const auto& header : headers) {
        // The second value is where the heading band starts, measured up from the header's bottom,
        // so a taller header does not move the band away from its lower edge.
        geometry.days.push_back(
            {header.top, header.bottom - libraryHeadingBand, header.bottom, header.label});
    }
    return geometry;
}

// Selection wins over hovering and highlighting, so a selected tile keeps its check when the
// pointer leaves.
LibraryCheckState libraryCheckState(bool selected, bool hovering, bool highlighted) {
    if (selected) {
        return LibraryCheckState::checked;
    }
    return hovering || highlighted ? LibraryCheckState::offered : LibraryCheckState::hidden;
}

// The slop widens the area on all four sides and the edges count as inside. A check that is not
// shown is never hit, so a press there is left to the tile.
bool libraryCheckHit(const LibraryCheckFrame& check, bool shown, double x, double y) {
    return shown && x >= check.x - libraryCheckSlop && x <= check.x + check.width + libraryCheckSlop &&
           y >= check.y - libraryCheckSlop && y <= check.y + check.height + libraryCheckSlop;
}

std::optional<RemoteImageSource> libraryTileSource(const PhotoSummary& photo) {
    const auto shown = photo.displayImage();
    if (!shown) {
        return std::nullopt;
    }
    RemoteImageSource source;
    source.url = remoteImageAddress(shown->url);
    source.blurhash = shown->blurhash;
    source.rotation = normalisedRotation(photo.rotation);
    // The aspect is set only when both sides are known and at least 1, which rules out dividing by
    // zero. An image of 4000 by 3000 gives about 1.33, before any rotation.
    if (shown->width && shown->height && *shown->width >= 1 && *shown->height >= 1) {
        source.aspect = double(*shown->width) / double(*shown->height);
    }
    return source;
}

std::string libraryTileToolTip(const PhotoSummary& photo) {
    return photo.details.originalFilename.value_or(photo.filename);
}

// Joins the name, capture time, "RAW" and status in that order, skipping whichever of the last
// three does not apply, so no empty gap is read out between commas.
std::string libraryTileAccessibleLabel(const PhotoSummary& photo, const Text::TimeZone& zone,
                                       const Text::Locale& locale) {
    std::vector<std::string> parts{libraryTileToolTip(photo)};
    if (auto when = formatTimestamp(photo.capturedAt, zone, locale)) {
        parts.push_back(std::move(*when));
    }
    if (photo.isRaw()) {
        parts.push_back("RAW");
    }
    if (auto status = photo.statusBadgeText()) {
        parts.push_back(std::move(*status));
    }
    std::string label;
    for (const auto& part : parts) {
        label += (label.empty() ? "" : ", ") + part;
    }
    return label;
}

std::string librarySelectionCountText(std::int64_t count, const Text::Locale& locale) {
    return locale.groupedInteger(count) + " selected";
}

} // namespace korvane
