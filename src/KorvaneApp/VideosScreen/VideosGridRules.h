#pragma once

#include "KorvaneApp/Library/VideosModel.h"
#include "KorvaneApp/Widgets/RemoteImageLoading.h"

#include <optional>
#include <string>
#include <vector>

namespace korvane {

namespace Text {
class Locale;
}

// The videos grid's geometry, contents and texts as plain values: the columns for a width, the
// rows of each section, what a screen state puts in the grid, the footer's button, the uploading
// chip and what a card shows.

inline constexpr double videosGridMargin = 20;
inline constexpr double videosGridSpacing = 14;
inline constexpr double videosSectionTopInset = 16;
// Under a card's 16:9 poster: its title and detail lines.
inline constexpr double videoCardTextBand = 44;
inline constexpr double videosMessageHeight = 320;
inline constexpr double videosFooterHeight = 76;
inline constexpr double videosChipBarHeight = 44;
inline constexpr int videosSkeletonRows = 3;
// The grid's first placeholders are counted before it has a width.
inline constexpr int videosInitialColumns = 3;

// The columns for the grid's full content width (the side margins are taken off here).
int videosGridColumns(double contentWidth);

struct VideosGridSection {
    enum class Kind { skeleton, message, videos };
};

struct VideosGridItem {
    enum class Kind { skeleton, message, video };
    Kind kind = Kind::video;
    int index = 0; // of a skeleton
    VideoSummary video;
    bool operator==(const VideosGridItem&) const = default;
};

struct VideosGridSnapshot {
    std::vector<VideosGridSection::Kind> sections;
    std::vector<std::vector<VideosGridItem>> items;
    bool operator==(const VideosGridSnapshot&) const = default;
};

// One section for the content: the message (failed, empty), the videos in the model's order, or
// `columns` × 3 placeholders.
VideosGridSnapshot videosGridSnapshot(const VideosScreenState::Content& content, int columns);

// A section's rows at a content width: items per row, item size.
struct VideosRowMetrics {
    int columns = 1;
    double itemWidth = 1;
    double rowHeight = 1;
    double spacing = 0;
    bool operator==(const VideosRowMetrics&) const = default;
};
VideosRowMetrics videosRowMetrics(VideosGridSection::Kind section, double contentWidth, int columns);

struct VideoCardFrame {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const VideoCardFrame&) const = default;
};
// The frames of one row's items, after the left margin.
std::vector<VideoCardFrame> cardFrames(int count, double width, double spacing, double height);

struct VideosFooterLook {
    bool hidden = true;
    std::string title;
    bool enabled = false;
    bool operator==(const VideosFooterLook&) const = default;
};
VideosFooterLook videosFooterLook(VideosScreenState::LoadMore loadMore);

struct VideosChipLook {
    bool shown = false;
    std::string text;
    double barHeight = 0;
    bool operator==(const VideosChipLook&) const = default;
};
VideosChipLook videosChipLook(const std::optional<std::string>& label);

// The message item's state view for the content (any content but a failure is the empty state).
struct VideosMessageTexts {
    std::string symbol;
    std::string title;
    std::string message;
    std::optional<std::string> button;
    // The empty state's detail: a text with one link to the uploads page.
    std::string linkPrefix;
    std::string linkText;
    std::string linkSuffix;
    bool operator==(const VideosMessageTexts&) const = default;
};
VideosMessageTexts videosMessageTexts(const VideosScreenState::Content& content);
// What assistive technology hears when the first load failed.
std::string videosFailureAnnouncement(const std::string& message);

// Only a shrinking list of cards animates (a video went away); pages and uploads never do.
bool videosGridAnimates(const std::optional<VideosScreenState::Content>& previous,
                        const VideosScreenState::Content& next, bool reduceMotion);

// Everything a card shows of one video.
struct VideoCardTexts {
    std::optional<RemoteImageSource> source;
    bool glyphHidden = false;
    std::optional<std::string> duration; // none hides the badge
    std::string title;
    std::string detail;
    std::string deleteLabel;
    std::string posterLabel;
    bool operator==(const VideoCardTexts&) const = default;
};
VideoCardTexts videoCardTexts(const VideoSummary& video, const Text::Locale& locale);
// "Processing" and "Couldn't process"; none for a finished video.
std::optional<std::string> videoStatusText(const std::string& status);

} // namespace korvane
