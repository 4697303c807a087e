#pragma once

#include "KorvaneApp/Library/LibraryDays.h"
#include "KorvaneApp/Library/LibraryModel.h"
#include "KorvaneApp/Widgets/RemoteImageLoading.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

namespace Text {
class Locale;
class TimeZone;
} // namespace Text

// The library grid's geometry and contents as plain values: what sections and items a screen
// state gives, the tiles' size for a width, which row the last visible tile is on, and when a
// click lands on a tile's check mark.

inline constexpr double libraryGridMargin = 20;
inline constexpr double libraryGridSpacing = 4;
inline constexpr double libraryFirstHeaderHeight = 50;
inline constexpr double libraryHeaderHeight = 60;
inline constexpr double libraryHeadingBand = 46;
inline constexpr double librarySkeletonInset = 46;
inline constexpr double libraryMessageHeight = 320;
inline constexpr double libraryFooterHeight = 64;
inline constexpr int librarySkeletonRows = 4;
// How far around the drawn check mark a click still toggles the tile.
inline constexpr double libraryCheckSlop = 4;

struct LibraryTileMetrics {
    double contentWidth = 1; // the container less the side margins
    double width = 1;
    double height = 1;         // whole points
    double skeletonHeight = 1; // not made whole
    bool operator==(const LibraryTileMetrics&) const = default;
};
LibraryTileMetrics libraryTileMetrics(double containerWidth, int columns);
// The columns for the grid's full width: at least 2.
int libraryColumns(LibraryTileSize size, double containerWidth);

struct LibraryGridSection {
    enum class Kind { skeleton, message, day };
    Kind kind = Kind::day;
    std::string key; // a day's date key
    std::string label;
    // A day's detail line is made as its header is shown (`dayDetail` of the day's photos), not
    // for every day of the library with each snapshot.
    bool operator==(const LibraryGridSection&) const = default;
};

struct LibraryGridItem {
    enum class Kind { skeleton, message, photo };
    Kind kind = Kind::photo;
    int index = 0; // of a skeleton
    // A photo item's photo, held by the content the snapshot was made of: a library of tens of
    // thousands of photos is not copied again for its grid. None for the other kinds.
    const PhotoSummary* photo = nullptr;
    // Equal photos compare equal wherever they are held.
    bool operator==(const LibraryGridItem& other) const {
        return kind == other.kind && index == other.index &&
               (photo == other.photo || (photo && other.photo && *photo == *other.photo));
    }
};

// The grid's snapshot: sections in order, each with its items.
struct LibraryGridSnapshot {
    std::vector<LibraryGridSection> sections;
    std::vector<std::vector<LibraryGridItem>> items;
    bool operator==(const LibraryGridSnapshot&) const = default;

    int itemCount() const;
};

// `columns` sizes the placeholder rows: columns × 4 of them while loading. The snapshot's photos
// are those of `content`, which must outlive it.
LibraryGridSnapshot librarySnapshot(const LibraryScreenState::Content& content, int columns);

// The row of the model's row list (`gridRows`) that item `item` of day section `section` is on:
// each earlier day's photo rows, its header and the gap before it, then this day's gap and
// header and the item's row.
std::int64_t libraryRowOfItem(const std::vector<PhotoDateGroup>& groups, int columns, int section, int item);
// The number of rows `gridRows` gives, counted without building them.
std::int64_t libraryRowCount(const std::vector<PhotoDateGroup>& groups, int columns);

// The day geometry for the pill from the headers' frames (top, bottom in content points).
struct LibraryHeaderFrame {
    double top = 0;
    double bottom = 0;
    std::string label;
};
LibraryRowGeometry libraryRowGeometry(const std::vector<LibraryHeaderFrame>& headers);

enum class LibraryCheckState { hidden, offered, checked };
LibraryCheckState libraryCheckState(bool selected, bool hovering, bool highlighted);

// A click at (x, y) in the tile's coordinates hits a check mark with that frame when the mark
// shows and the frame grown by the slop contains the point.
struct LibraryCheckFrame {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};
bool libraryCheckHit(const LibraryCheckFrame& check, bool shown, double x, double y);

// The picture a tile shows: the display image's address, its BlurHash, the photo's own rotation
// (for an edit too) and the aspect when both sides are known; none without a picture.
std::optional<RemoteImageSource> libraryTileSource(const PhotoSummary& photo);
// The tile's name for assistive technology: file name, capture time, "RAW", status.
std::string libraryTileAccessibleLabel(const PhotoSummary& photo, const Text::TimeZone& zone,
                                       const Text::Locale& locale);
std::string libraryTileToolTip(const PhotoSummary& photo);

// "1,234 selected" in the locale's digits.
std::string librarySelectionCountText(std::int64_t count, const Text::Locale& locale);

} // namespace korvane
