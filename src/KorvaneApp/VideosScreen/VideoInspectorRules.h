#pragma once

#include "KorvaneApp/Library/VideosModel.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

namespace Text {
class Locale;
class TimeZone;
} // namespace Text

// The video inspector's two homes: the videos screen's column (poster, title and actions, in the
// application's light and dark colours) and the panel beside the player's dark stage (no poster,
// title or actions, a File row, white text).
enum class VideoInspectorMode { browser, player };

// What a host hands the inspector: the video, its detail once loaded, whether a detail load is
// outstanding, and the last load's failure.
struct VideoInspectorContent {
    VideoSummary video;
    std::optional<VideoDetail> detail;
    bool loading = false;
    std::optional<std::string> error;
    bool operator==(const VideoInspectorContent&) const = default;
};

enum class VideoInspectorBlock { poster, title, facts, details, description, spinner, error, actions };

// The column's blocks, top to bottom. The spinner stands for a load still outstanding and the
// error block for a failed one, and neither once a detail is there.
std::vector<VideoInspectorBlock> videoInspectorBlocks(const VideoInspectorContent& content,
                                                      VideoInspectorMode mode);

// One tile of the facts card; no value reads "—".
struct VideoInspectorFact {
    std::string label;
    std::optional<std::string> value;
    bool operator==(const VideoInspectorFact&) const = default;
    // "Length: 1:05", "Resolution: unknown".
    std::string accessibilityLabel() const;
};
// Length, Size, Resolution and Frame rate, in that order.
std::vector<VideoInspectorFact> videoInspectorFacts(const VideoInspectorContent& content,
                                                    const Text::Locale& locale);

// One row of the Details section.
struct VideoInspectorRow {
    enum class Kind { text, mono, journeys };
    std::string name;
    Kind kind = Kind::text;
    std::string value;
    std::vector<PhotoDetail::Link> journeys;
    bool operator==(const VideoInspectorRow&) const = default;
};
// Recorded, Uploaded, File (player only), Format, Bitrate, Status and Journey, each only when it
// has something to say.
std::vector<VideoInspectorRow> videoInspectorRows(const VideoInspectorContent& content,
                                                  VideoInspectorMode mode, const Text::TimeZone& zone,
                                                  const Text::Locale& locale);

// Only a processed video can be played from its poster.
bool videoInspectorShowsPlay(const VideoSummary& video);
// The Status row's text for a video that is not processed: "Couldn't process" for a failed one,
// "Processing" for any other state.
std::string videoProcessingStatusText(const std::string& status);

inline constexpr const char* videoInspectorEmptyTitle = "No video selected";
inline constexpr const char* videoInspectorEmptyMessage =
    "Pick a video to see its length, format and journeys.";

} // namespace korvane
