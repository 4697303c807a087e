#pragma once

#include "KorvaneApp/Library/VideosModel.h"
#include "KorvaneApp/VideosScreen/VideoInspectorRules.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

namespace Text {
class Locale;
class TimeZone;
} // namespace Text

inline constexpr const char* videoProcessingFailedText =
    "This video couldn't be processed, so it can't play.";
inline constexpr const char* videoStillProcessingText =
    "This video is still processing. It plays once the server is done with it.";
inline constexpr const char* videoCantPlayHereText = "This video can't play here.";

// What the player shows for its video, the first that holds: the file (a detail with a url),
// the service's word that there is none yet, the file that cannot play here, the detail's failure
// with a retry, or the detail still on its way.
enum class VideoPlayerPhase { playing, processing, unplayable, failed, loading };

struct VideoPlayerState {
    VideoPlayerPhase phase = VideoPlayerPhase::loading;
    std::optional<std::string> url;     // playing
    std::optional<std::string> message; // processing, unplayable, failed
    bool retry = false;                 // failed
    bool operator==(const VideoPlayerState&) const = default;
};

VideoPlayerState videoPlayerState(const std::optional<VideoDetail>& detail,
                                  const std::optional<std::string>& failure, bool unplayable);

// A key that reached the player's stage: whether Shift, Control, Alt or Super was held, whether
// it is Escape, and the text it types with the modifiers left out.
struct VideoKeyPress {
    bool modified = false;
    bool escape = false;
    std::string characters;
};
enum class VideoPlayerKey { unhandled, close, togglePlayback };
// Escape closes; Space plays or pauses while a player exists and closes while there is none.
VideoPlayerKey videoPlayerKeyAction(const VideoKeyPress& press, bool hasPlayer);

// The round buttons at the stage's sides: none before the first video or after the last loaded
// one, neither for a video that is not in the list.
struct VideoNeighbours {
    bool previousHidden = true;
    bool nextHidden = true;
    bool operator==(const VideoNeighbours&) const = default;
};
VideoNeighbours videoNeighbours(const std::vector<VideoSummary>& loaded, std::int64_t id);
std::optional<std::int64_t> previousVideoID(const std::vector<VideoSummary>& loaded, std::int64_t id);
// The video after `id`, and whether it is one of the last three loaded (then the next page is
// asked for).
struct NextVideo {
    std::int64_t id = 0;
    bool fetchMore = false;
    bool operator==(const NextVideo&) const = default;
};
std::optional<NextVideo> nextVideo(const std::vector<VideoSummary>& loaded, std::int64_t id);

// "Video" until the video is known, else its display title.
std::string videoPlayerTitle(const std::optional<VideoSummary>& video);
// "1:02:05 · 1920 × 1080 · 29.97 fps · 12 Jun 2024, 10:20", each part when there is one; none
// without any. The date is the detail's recording time, else the video's creation time.
std::optional<std::string> videoPlayerSubtitle(const std::optional<VideoSummary>& video,
                                               const std::optional<VideoDetail>& detail,
                                               const Text::TimeZone& zone, const Text::Locale& locale);
// The control bar's "0:42 / 2:05" read-out; "0:00 / 0:00" while the length is not known.
std::string videoPlaybackTimes(double positionSeconds, double durationSeconds);

} // namespace korvane
