#pragma once

#include "KorvaneApp/Library/PhotoSummary.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

namespace Text {
class Locale;
class TimeZone;
} // namespace Text

// The pure rules of the library grid's presentation: photos grouped by capture day, newest
// first, the day headings and detail lines, the paging footer, the grid rows, the columns of a
// tile size and the day under a scroll position. The calendar is the Gregorian one in the zone
// given.

enum class LibraryTileSize { small, medium, large };
std::string_view rawValue(LibraryTileSize size) noexcept;
std::optional<LibraryTileSize> libraryTileSizeFromRawValue(std::string_view text) noexcept;
// The tile's width in points: 120, 165, 240.
double tileWidth(LibraryTileSize size) noexcept;

struct LibraryFooter {
    enum class Kind { allLoaded, loadingMore, loadMoreFailed, scrollForMore };
    Kind kind = Kind::scrollForMore;
    std::int64_t total = 0; // of `allLoaded`

    static LibraryFooter allLoaded(std::int64_t total) { return {Kind::allLoaded, total}; }
    static LibraryFooter of(Kind kind) { return {kind, 0}; }
    bool operator==(const LibraryFooter&) const = default;
};

// A photo as the loaded pages hold it, shared by every day and grid made of them, so that a
// library of tens of thousands of photos is not copied for each screen state. Never null.
using SharedPhoto = std::shared_ptr<const PhotoSummary>;

// Equal photos compare equal wherever they are held.
bool samePhotos(const std::vector<SharedPhoto>& a, const std::vector<SharedPhoto>& b);

struct PhotoDateGroup {
    std::string date;  // "2024-03-09", or "unknown"
    std::string label; // the day's heading
    std::vector<SharedPhoto> photos;

    bool operator==(const PhotoDateGroup& other) const {
        return date == other.date && label == other.label && samePhotos(photos, other.photos);
    }
};

struct LibraryGridRow {
    enum class Kind { header, photos, gap };
    Kind kind = Kind::gap;
    std::string label;               // of a header
    std::vector<SharedPhoto> photos; // of a photos row

    static LibraryGridRow header(std::string label) { return {Kind::header, std::move(label), {}}; }
    static LibraryGridRow row(std::vector<SharedPhoto> photos) {
        return {Kind::photos, {}, std::move(photos)};
    }
    static LibraryGridRow gap() { return {}; }
    bool operator==(const LibraryGridRow& other) const {
        return kind == other.kind && label == other.label && samePhotos(photos, other.photos);
    }
};

struct LibraryRowGeometry {
    struct Day {
        double gapTop = 0;
        double headingTop = 0;
        double photosTop = 0;
        std::string label;
        bool operator==(const Day&) const = default;
    };
    std::vector<Day> days;
    bool operator==(const LibraryRowGeometry&) const = default;
};

using Instant = std::chrono::system_clock::time_point;

std::string dayKey(Instant date, const Text::TimeZone& zone);
// The days take the photos as they are shared; none is copied.
std::vector<PhotoDateGroup> groupPhotosByDay(std::vector<SharedPhoto> photos, Instant now,
                                             const Text::TimeZone& zone, const Text::Locale& locale);
// The day's most common place (the first seen on a tie) and its photo count: "Paris · 3 photos".
std::string dayDetail(const Text::Locale& locale, const std::vector<SharedPhoto>& photos);
std::string footerText(const Text::Locale& locale, const LibraryFooter& footer);
std::vector<LibraryGridRow> gridRows(const std::vector<PhotoDateGroup>& groups, int columnCount);
int columnCount(LibraryTileSize size, double width, double spacing);
std::optional<std::string> dayLabel(const LibraryRowGeometry& geometry, double position);

} // namespace korvane
