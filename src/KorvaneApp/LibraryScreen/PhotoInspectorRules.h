#pragma once

#include "KorvaneApp/Library/PhotoDetail.h"
#include "KorvaneApp/Library/PhotoSummary.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

namespace Text {
class Locale;
class TimeZone;
} // namespace Text

// The inspector's two homes: the library's own pane (follows light and dark, begins with a
// preview and the title) and the viewer's dark panel (begins with the notes, adds the place and
// the people).
enum class InspectorMode { library = 0, viewer = 1 };

// What the inspector shows: the photo, its detail once loaded, and the load's state.
struct PhotoInspectorContent {
    PhotoSummary photo;
    std::optional<PhotoDetail> detail;
    bool loadingDetail = false;
    std::optional<std::string> detailError;
    bool operator==(const PhotoInspectorContent&) const = default;
};

enum class InspectorBlock {
    notes,
    preview,
    title,
    exposure,
    histogram,
    details,
    location,
    people,
    tags,
    spinner,
    error
};

// The column's blocks, in order, for a content in a mode.
std::vector<InspectorBlock> inspectorBlocks(const PhotoInspectorContent& content, InspectorMode mode);

// The four exposure values as the mode writes them (the viewer spaces its units: "1/250 s",
// "ISO 400", "35 mm"); a value that is missing, not positive or not finite is none.
PhotoExposure inspectorExposure(const PhotoSummary& photo, InspectorMode mode);
bool hasAnyExposure(const PhotoExposure& exposure);

// One row of the Details section.
struct InspectorDetailRow {
    enum class Kind { text, mono, journeys, rating };
    std::string name;
    Kind kind = Kind::text;
    std::string value;
    std::vector<PhotoDetail::Link> journeys;
    int stars = 0;
    bool operator==(const InspectorDetailRow&) const = default;
};
std::vector<InspectorDetailRow> inspectorDetailRows(const PhotoInspectorContent& content, InspectorMode mode,
                                                    const Text::TimeZone& zone, const Text::Locale& locale);

// The file line: the original file name (else the file name), the megapixels and the size, each
// when known, joined with " · ".
std::string fileSummaryLine(const PhotoSummary& photo, const Text::Locale& locale);
// The rating's accessibility text: "No rating", "1 star", "4 stars".
std::string starRatingLabel(int stars);
// The title of the library's title block: the detail's title, else the original file name, else
// the file name.
std::string inspectorTitle(const PhotoInspectorContent& content);
// The place under the map: the detail's place name, else the photo's city and country.
std::optional<std::string> inspectorPlaceText(const PhotoInspectorContent& content);
// The tags shown: the first 40.
std::vector<std::string> inspectorTags(const PhotoDetail& detail);
// The histogram's picture: the display picture's address.
std::optional<std::string> inspectorHistogramKey(const PhotoSummary& photo);
// The map's accessibility label.
std::string inspectorMapLabel(const std::optional<std::string>& place);
// The span in degrees of a square of `metres` around a latitude: (latitude delta, longitude delta).
std::pair<double, double> regionSpan(double latitude, double metres);

} // namespace korvane
