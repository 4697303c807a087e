/*
 * Works out what the video inspector shows, as plain data and without touching a widget. One
 * function picks the blocks and their order, one the four facts, and one the Details rows;
 * VideoInspectorView turns the results into widgets. Nothing is kept between calls, so the answer
 * depends only on the content, mode, zone and locale passed in. The rules share the test for a
 * completed video, which governs both the poster's play button and the Status row.
 */
#include "KorvaneApp/VideosScreen/VideoInspectorRules.h"

#include "KorvaneCore/format/DisplayFormat.h"

#include <cmath>

namespace korvane {

std::vector<VideoInspectorBlock> videoInspectorBlocks(const VideoInspectorContent& content,
                                                      VideoInspectorMode mode) {
    using B = VideoInspectorBlock;
    std::vector<B> blocks;
    const bool browser = mode == VideoInspectorMode::browser;
    if (browser) {
        blocks.push_back(B::poster);
        blocks.push_back(B::title);
    }
    blocks.push_back(B::facts);
    blocks.push_back(B::details);
    if (content.video.description) {
        blocks.push_back(B::description);
    }
    // A loaded detail hides both states, so a reload that runs or fails behind it changes nothing
    // here. Loading is tested before the error: a retry that still carries the last failure shows
    // the spinner alone. With neither set, no block stands in for the missing detail.
    if (!content.detail) {
        if (content.loading) {
            blocks.push_back(B::spinner);
        } else if (content.error) {
            blocks.push_back(B::error);
        }
    }
    if (browser) {
        blocks.push_back(B::actions);
    }
    return blocks;
}

std::string VideoInspectorFact::accessibilityLabel() const {
    return label + ": " + value.value_or("unknown");
}

std::vector<VideoInspectorFact> videoInspectorFacts(const VideoInspectorContent& content,
                                                    const Text::Locale& locale) {
    const VideoSummary& video = content.video;
    // All four facts are pushed even without a value, because factsCard() picks its tiles by index
    // 0 to 3. Leaving one out would break that lookup.
    std::vector<VideoInspectorFact> facts;
    facts.push_back({"Length", video.durationSeconds
                                   ? std::optional(DisplayFormat::formatClockDuration(*video.durationSeconds))
                                   : std::nullopt});
    // A size of zero counts as not known, whereas a duration of zero seconds is still formatted as
    // a value.
    facts.push_back({"Size", video.sizeBytes > 0
                                 ? std::optional(DisplayFormat::formatByteCount(video.sizeBytes, locale))
                                 : std::nullopt});
    std::optional<std::string> resolution;
    // Both sides must be present and positive: 1920 and 1080 give "1920×1080", while 1920 and 0
    // give no value rather than half a resolution.
    if (video.width && video.height && *video.width > 0 && *video.height > 0) {
        resolution = std::to_string(*video.width) + "\u00D7" + std::to_string(*video.height);
    }
    facts.push_back({"Resolution", resolution});
    facts.push_back({"Frame rate", content.detail ? frameRateText(content.detail->frameRate) : std::nullopt});
    return facts;
}

bool videoInspectorShowsPlay(const VideoSummary& video) {
    return video.status == "completed";
}

std::string videoProcessingStatusText(const std::string& status) {
    return status == "failed" ? "Couldn't process" : "Processing";
}

std::vector<VideoInspectorRow> videoInspectorRows(const VideoInspectorContent& content,
                                                  VideoInspectorMode mode, const Text::TimeZone& zone,
                                                  const Text::Locale& locale) {
    using K = VideoInspectorRow::Kind;
    const VideoSummary& video = content.video;
    const std::optional<VideoDetail>& detail = content.detail;
    std::vector<VideoInspectorRow> rows;
    // Recorded, Format, Bitrate and Journey come from the detail, so these rows can appear only
    // once it has loaded; the others need just the summary.
    if (detail) {
        if (auto recorded = formatTimestamp(detail->recordedAt, zone, locale)) {
            rows.push_back({"Recorded", K::text, *recorded, {}});
        }
    }
    if (auto uploaded = formatTimestamp(video.createdAt, zone, locale)) {
        rows.push_back({"Uploaded", K::text, *uploaded, {}});
    }
    // In the browser the title block already carries this same file summary, so the row is left to
    // the player, which has no title block.
    if (mode == VideoInspectorMode::player) {
        rows.push_back({"File", K::mono, video.fileSummary(locale), {}});
    }
    if (detail) {
        if (auto format = detail->formatSummary()) {
            rows.push_back({"Format", K::mono, *format, {}});
        }
        if (auto bitrate = detail->bitrateText()) {
            rows.push_back({"Bitrate", K::mono, *bitrate, {}});
        }
    }
    if (!videoInspectorShowsPlay(video)) {
        rows.push_back({"Status", K::text, videoProcessingStatusText(video.status), {}});
    }
    if (detail && !detail->journeys.empty()) {
        // The value stays empty for this kind; detailsSection() reads the links instead and makes
        // a button of each.
        rows.push_back({"Journey", K::journeys, {}, detail->journeys});
    }
    return rows;
}

} // namespace korvane
