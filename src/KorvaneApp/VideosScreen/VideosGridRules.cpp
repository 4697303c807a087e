/*
 * Turns screen states, widths and video records into plain values, without touching a widget or
 * keeping state. A content becomes a snapshot, whose section kind then selects the row metrics for
 * a width. The footer, chip, message and card functions likewise map one input to the look or
 * texts their views show.
 */
#include "KorvaneApp/VideosScreen/VideosGridRules.h"

#include "KorvaneCore/format/DisplayFormat.h"

#include <algorithm>
#include <cmath>

namespace korvane {

int videosGridColumns(double contentWidth) {
    return videoGridColumns(contentWidth - 2 * videosGridMargin, videosGridSpacing);
}

VideosGridSnapshot videosGridSnapshot(const VideosScreenState::Content& content, int columns) {
    VideosGridSnapshot snapshot;
    if (const auto* grid = std::get_if<VideosScreenState::Grid>(&content)) {
        snapshot.sections.push_back(VideosGridSection::Kind::videos);
        // sections and items run in parallel: each branch adds one entry to both, and the grid's
        // layout reads them by the same index.
        auto& items = snapshot.items.emplace_back();
        items.reserve(grid->videos.size());
        for (const VideoSummary& video : grid->videos) {
            items.push_back({VideosGridItem::Kind::video, 0, video});
        }
    } else if (std::holds_alternative<VideosScreenState::Loading>(content)) {
        snapshot.sections.push_back(VideosGridSection::Kind::skeleton);
        auto& items = snapshot.items.emplace_back();
        // Four columns give 12 placeholders; a count of 0 is taken as 1 and still gives 3. The
        // running index keeps their keys apart.
        const int count = std::max(1, columns) * videosSkeletonRows;
        for (int i = 0; i < count; ++i) {
            items.push_back({VideosGridItem::Kind::skeleton, i, {}});
        }
    } else {
        snapshot.sections.push_back(VideosGridSection::Kind::message);
        snapshot.items.push_back({{VideosGridItem::Kind::message, 0, {}}});
    }
    return snapshot;
}

VideosRowMetrics videosRowMetrics(VideosGridSection::Kind section, double contentWidth, int columns) {
    // A width below both margins would turn negative: 0 - 40 becomes 1 here.
    const double width = std::max(1.0, contentWidth - 2 * videosGridMargin);
    if (section == VideosGridSection::Kind::message) {
        return {1, width, videosMessageHeight, 0};
    }
    const int n = std::max(1, columns);
    // At a content width of 1000 with 3 columns, 960 remains, less two gaps of 14, so an item is
    // about 310.67 wide. Its poster is 174.75 high, and a video row is 175 + 44 = 219; a
    // placeholder row has no text band.
    const double item = std::max(1.0, (width - videosGridSpacing * (n - 1)) / n);
    const double poster = item * 9 / 16;
    const double height =
        section == VideosGridSection::Kind::skeleton ? poster : std::round(poster) + videoCardTextBand;
    return {n, item, std::max(1.0, height), videosGridSpacing};
}

std::vector<VideoCardFrame> cardFrames(int count, double width, double spacing, double height) {
    std::vector<VideoCardFrame> frames;
    // A negative count is held at 0, as its conversion to size_t would ask for an enormous
    // reserve.
    frames.reserve(std::size_t(std::max(0, count)));
    for (int k = 0; k < count; ++k) {
        frames.push_back({videosGridMargin + k * (width + spacing), 0, width, height});
    }
    return frames;
}

VideosFooterLook videosFooterLook(VideosScreenState::LoadMore loadMore) {
    switch (loadMore) {
    case VideosScreenState::LoadMore::available:
        return {false, "Load more", true};
    case VideosScreenState::LoadMore::loading:
        return {false, "Loading…", false};
    case VideosScreenState::LoadMore::hidden:
        break;
    }
    return {true, "Load more", false};
}

VideosChipLook videosChipLook(const std::optional<std::string>& label) {
    if (!label) {
        return {false, {}, 0};
    }
    // The height becomes the controller's chip bar, which pushes the grid down by as much.
    return {true, *label, videosChipBarHeight};
}

VideosMessageTexts videosMessageTexts(const VideosScreenState::Content& content) {
    if (const auto* failed = std::get_if<VideosScreenState::Failed>(&content)) {
        return {"arrow.clockwise", "Couldn't load your videos", failed->message, "Try again", {}, {}, {}};
    }
    return {"film",
            "No videos yet",
            {},
            std::nullopt,
            "Drop videos or folders anywhere in this window, or use Add Files… — they are checked on the ",
            "Upload",
            " page and sent alongside your photos."};
}

std::string videosFailureAnnouncement(const std::string& message) {
    return "Couldn't load your videos. " + message;
}

bool videosGridAnimates(const std::optional<VideosScreenState::Content>& previous,
                        const VideosScreenState::Content& next, bool reduceMotion) {
    if (!previous || reduceMotion) {
        return false;
    }
    const auto* before = std::get_if<VideosScreenState::Grid>(&*previous);
    const auto* after = std::get_if<VideosScreenState::Grid>(&next);
    // Going from 5 videos to 4 animates; a swap at equal length does not. Removing the last video
    // does not either if the next content is the empty state, which is no Grid.
    return before && after && after->videos.size() < before->videos.size();
}

std::optional<std::string> videoStatusText(const std::string& status) {
    if (status == "completed") {
        return std::nullopt;
    }
    if (status == "failed") {
        return "Couldn't process";
    }
    // Any status other than the two above, an unknown one included, reads as still in progress.
    return "Processing";
}

VideoCardTexts videoCardTexts(const VideoSummary& video, const Text::Locale& locale) {
    VideoCardTexts texts;
    if (video.thumbnailUrl) {
        RemoteImageSource source;
        source.url = remoteImageAddress(video.thumbnailUrl);
        // Both sides must be known and at least 1, which also rules out a division by zero;
        // otherwise the source keeps its default aspect.
        if (video.width && video.height && *video.width >= 1 && *video.height >= 1) {
            source.aspect = double(*video.width) / double(*video.height);
        }
        texts.source = source;
    }
    texts.glyphHidden = video.thumbnailUrl.has_value();
    if (video.durationSeconds) {
        texts.duration = DisplayFormat::formatClockDuration(*video.durationSeconds);
    }
    texts.title = video.displayTitle();
    texts.detail = DisplayFormat::formatByteCount(video.sizeBytes, locale);
    if (const auto status = videoStatusText(video.status)) {
        texts.detail += " · " + *status;
    }
    // Both labels use the stored title, while the visible one comes from displayTitle(). A video
    // "Harbour" without a duration has the poster label "Harbour"; with one, a comma and the
    // duration follow.
    texts.deleteLabel = "Delete " + video.title;
    texts.posterLabel = texts.duration ? video.title + ", " + *texts.duration : video.title;
    return texts;
}

} // namespace korvane
