/*
 * Works out the player's phase, key actions, list neighbours and texts from the values passed in,
 * keeping no state between calls. The list functions look the video's position up afresh each
 * time, so they stay right when the list grows or is reordered. An id that is not in the list
 * yields hidden buttons and no step.
 */
#include "KorvaneApp/VideosScreen/VideoPlayerRules.h"

#include "KorvaneApp/Library/PhotoDetail.h"
#include "KorvaneCore/format/DisplayFormat.h"

#include <algorithm>

namespace korvane {

namespace {

// Linear search; with duplicate ids the first one counts.
std::optional<std::size_t> indexOf(const std::vector<VideoSummary>& loaded, std::int64_t id) {
    const auto found = std::find_if(loaded.begin(), loaded.end(),
                                    [id](const VideoSummary& video) { return video.id == id; });
    if (found == loaded.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - loaded.begin());
}

} // namespace

// The order of the tests is the rule. A detail without a url reads as processing even when the
// unplayable flag is set, and that flag hides a load failure together with its retry. A detail
// with a url plays despite a failed reload. When no test holds, the default loading phase stands.
VideoPlayerState videoPlayerState(const std::optional<VideoDetail>& detail,
                                  const std::optional<std::string>& failure, bool unplayable) {
    VideoPlayerState state;
    if (detail && detail->url && !unplayable) {
        state.phase = VideoPlayerPhase::playing;
        state.url = detail->url;
    } else if (detail && !detail->url) {
        state.phase = VideoPlayerPhase::processing;
        state.message =
            detail->video.status == "failed" ? videoProcessingFailedText : videoStillProcessingText;
    } else if (unplayable) {
        state.phase = VideoPlayerPhase::unplayable;
        state.message = videoCantPlayHereText;
    } else if (!detail && failure) {
        state.phase = VideoPlayerPhase::failed;
        state.message = failure;
        state.retry = true;
    }
    return state;
}

VideoPlayerKey videoPlayerKeyAction(const VideoKeyPress& press, bool hasPlayer) {
    // Tested first, so Shift with Escape or Space is left to others.
    if (press.modified) {
        return VideoPlayerKey::unhandled;
    }
    if (press.escape) {
        return VideoPlayerKey::close;
    }
    if (press.characters == " ") {
        return hasPlayer ? VideoPlayerKey::togglePlayback : VideoPlayerKey::close;
    }
    return VideoPlayerKey::unhandled;
}

VideoNeighbours videoNeighbours(const std::vector<VideoSummary>& loaded, std::int64_t id) {
    const auto at = indexOf(loaded, id);
    if (!at) {
        return {};
    }
    // With three loaded, index 2 hides next because 2 + 1 >= 3; a single video hides both.
    return {.previousHidden = *at == 0, .nextHidden = *at + 1 >= loaded.size()};
}

std::optional<std::int64_t> previousVideoID(const std::vector<VideoSummary>& loaded, std::int64_t id) {
    const auto at = indexOf(loaded, id);
    // The index is unsigned, so stepping back from 0 would wrap round to a huge value.
    if (!at || *at == 0) {
        return std::nullopt;
    }
    return loaded[*at - 1].id;
}

std::optional<NextVideo> nextVideo(const std::vector<VideoSummary>& loaded, std::int64_t id) {
    const auto at = indexOf(loaded, id);
    if (!at || *at + 1 >= loaded.size()) {
        return std::nullopt;
    }
    const std::size_t next = *at + 1;
    // With ten loaded, moving to index 7 asks for more because 7 + 3 >= 10, while moving to index
    // 6 does not.
    return NextVideo{.id = loaded[next].id, .fetchMore = next + 3 >= loaded.size()};
}

std::string videoPlayerTitle(const std::optional<VideoSummary>& video) {
    return video ? video->displayTitle() : "Video";
}

// Parts are gathered in display order, and one without a value is left out rather than shown
// blank.
std::optional<std::string> videoPlayerSubtitle(const std::optional<VideoSummary>& video,
                                               const std::optional<VideoDetail>& detail,
                                               const Text::TimeZone& zone, const Text::Locale& locale) {
    std::vector<std::string> parts;
    if (video && video->durationSeconds) {
        parts.push_back(DisplayFormat::formatClockDuration(*video->durationSeconds));
    }
    if (detail) {
        if (auto specs = detail->pictureSummary()) {
            parts.push_back(std::move(*specs));
        }
    }
    std::optional<double> date;
    // The recording time is taken only from the detail, so the date can change from creation to
    // recording time once the detail arrives.
    if (detail && detail->recordedAt) {
        date = detail->recordedAt;
    } else if (video) {
        date = video->createdAt;
    }
    if (auto text = formatTimestamp(date, zone, locale)) {
        parts.push_back(std::move(*text));
    }
    if (parts.empty()) {
        return std::nullopt;
    }
    std::string joined;
    for (const std::string& part : parts) {
        // The separator goes in front of a part only when text precedes it: "1:02:05" and "1920 ×
        // 1080" become "1:02:05 · 1920 × 1080".
        joined += (joined.empty() ? "" : " · ") + part;
    }
    return joined;
}

std::string videoPlaybackTimes(double positionSeconds, double durationSeconds) {
    return DisplayFormat::formatClockDuration(positionSeconds) + " / " +
           DisplayFormat::formatClockDuration(durationSeconds);
}

} // namespace korvane
