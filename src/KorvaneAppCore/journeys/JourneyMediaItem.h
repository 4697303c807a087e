#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace korvane {

struct JourneyMediaPhoto {
    std::int64_t id = 0;
    std::optional<std::string> thumbnailUrl;
    std::optional<std::string> blurhash;
    std::optional<std::int64_t> width; // of the photo, not of the thumbnail
    std::optional<std::int64_t> height;
    std::int64_t rotation = 0;
    // When it was taken, in seconds since 1970; none when the photo does not say.
    std::optional<double> capturedAt;

    bool operator==(const JourneyMediaPhoto&) const = default;
};

// A video of a journey, and also a film the assistant made of it.
struct JourneyVideoItem {
    std::int64_t id = 0;
    std::string title;
    std::optional<std::string> thumbnailUrl;
    std::optional<std::string> blurhash;
    std::optional<double> durationSeconds;
    std::optional<std::int64_t> width;
    std::optional<std::int64_t> height;
    // When it was recorded, in seconds since 1970; none when the video does not say.
    std::optional<double> recordedAt;

    bool operator==(const JourneyVideoItem&) const = default;
};

// One entry of a journey's media: a photo or a video. Its identity in lists and grids is its kind
// and number ("photo-42", "video-42"), so a photo and a video of the same number are two items.
struct JourneyMediaItem {
    std::variant<JourneyMediaPhoto, JourneyVideoItem> payload;

    static JourneyMediaItem photo(JourneyMediaPhoto p) { return {std::move(p)}; }
    static JourneyMediaItem video(JourneyVideoItem v) { return {std::move(v)}; }

    std::string id() const;
    std::optional<std::int64_t> photoId() const;
    std::optional<std::int64_t> videoId() const;
    // When the photo was taken or the video recorded; none when it does not say.
    std::optional<double> takenAt() const;
    bool operator==(const JourneyMediaItem&) const = default;

    // From an edge of the mixed media list (an image or a video; none for any other kind).
    template <class Edge> static std::optional<JourneyMediaItem> fromMediaEdge(const Edge& edge);
};

// One page of a journey's mixed media list.
struct JourneyMediaPage {
    std::vector<JourneyMediaItem> items;
    bool hasNextPage = false;
    std::int64_t imageCount = 0;
    std::int64_t videoCount = 0;

    bool operator==(const JourneyMediaPage&) const = default;

    // From the journey of a `JourneyMediaQuery` answer.
    template <class Journey> static JourneyMediaPage fromJourney(const Journey& journey);
};

template <class Edge> std::optional<JourneyMediaItem> JourneyMediaItem::fromMediaEdge(const Edge& edge) {
    if (const auto image = edge.asImage()) {
        return photo({image->id(), image->thumbnailUrl(), image->blurhash(), image->width(), image->height(),
                      image->rotation(), image->capturedAt()});
    }
    if (const auto clip = edge.asVideo()) {
        return video({clip->id(), clip->title(), clip->thumbnailUrl(), clip->blurhash(),
                      clip->durationSeconds(), clip->width(), clip->height(), clip->recordedAt()});
    }
    return std::nullopt;
}

template <class Journey> JourneyMediaPage JourneyMediaPage::fromJourney(const Journey& journey) {
    JourneyMediaPage page;
    const auto media = journey.media();
    for (const auto& edge : media.edges()) {
        if (auto item = JourneyMediaItem::fromMediaEdge(edge)) {
            page.items.push_back(*std::move(item));
        }
    }
    page.hasNextPage = media.pageInfo().hasNextPage();
    page.imageCount = journey.imageCount();
    page.videoCount = journey.videoCount();
    return page;
}

} // namespace korvane
