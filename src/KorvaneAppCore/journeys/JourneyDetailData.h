#pragma once

#include "Concurrency/Async.h"
#include "KorvaneCore/video/VideoGenerationGate.h"
#include "KorvaneGraphQL/EnumValue.h"
#include "KorvaneGraphQL/schema/enums/JourneyStatus.h"

#include <cstdint>
#include <optional>
#include <set>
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

// What the journey page shows of one journey, its media merged page by page.
struct JourneyDetailData {
    std::int64_t id = 0;
    std::string name;
    std::string description;
    KorvaneAPI::EnumValue<KorvaneAPI::JourneyStatus> status{KorvaneAPI::JourneyStatus::ready};
    std::int64_t imageCount = 0;
    std::int64_t videoCount = 0;
    bool isSecret = false;
    bool isOwner = false;
    std::vector<JourneyMediaItem> media;
    bool hasNextPage = false;
    // The media came from the mixed list of photos and videos, not the detail's photos alone.
    bool mixesVideos = false;

    bool operator==(const JourneyDetailData&) const = default;

    // From the journey of a `JourneyDetailQuery` answer.
    template <class Journey> static JourneyDetailData fromDetail(const Journey& journey);

    // A page of the mixed list: in place of the media when replacing, else appended without the
    // items already listed; the totals and the next-page flag come from the page.
    void apply(const JourneyMediaPage& page, bool replacing);
    // Further photos of the detail's own list; the totals stay.
    void appendPhotos(const std::vector<JourneyMediaItem>& items, bool hasNext);
    template <class Edge> void appendPhotos(const std::vector<Edge>& imageEdges, bool hasNext);

    std::set<std::int64_t> videoIds() const;

private:
    void appendNew(const std::vector<JourneyMediaItem>& items);
    template <class Edge> static JourneyMediaItem photoOf(const Edge& edge);
};

struct JourneyGeneratedPicture {
    std::int64_t id = 0; // what is sent as the cover's `aiCoverMessageId`
    std::string url;
    std::optional<std::string> blurhash;
    std::optional<std::int64_t> width;
    std::optional<std::int64_t> height;

    bool operator==(const JourneyGeneratedPicture&) const = default;
};

class NetworkService;

// What the assistant made of a journey: whether it can make a film now, the films and pictures,
// the picture that is the cover, and the films already in the journey.
struct JourneyCreations {
    VideoGenerationGate gate = VideoGenerationGate::hidden();
    std::vector<JourneyVideoItem> videos;
    std::vector<JourneyGeneratedPicture> pictures;
    std::optional<std::int64_t> coverPictureId;
    std::set<std::int64_t> includedVideoIds;

    bool operator==(const JourneyCreations&) const = default;

    static const JourneyCreations& empty();
    bool hasItems() const { return !videos.empty() || !pictures.empty(); }
    bool includesVideo(std::int64_t id) const { return includedVideoIds.contains(id); }

    // From the journey of a `JourneyCreationsQuery` answer.
    template <class Journey> static JourneyCreations fromJourney(const Journey& journey);

    // The creations of a journey, its first 24 pictures, always from the network. An answer
    // without the journey gives `empty()`. An identifier outside the 32-bit range the service
    // takes is not sent: it fails with JourneyIdentifierOutOfRange.
    static Async<JourneyCreations> load(std::int64_t journeyId, NetworkService& network);
};

// The verdict on a request that changed items of a journey.
class JourneyChangeOutcome {
public:
    enum class Kind { partial, done, refused };

    JourneyChangeOutcome(const std::set<std::int64_t>& requested, std::optional<std::int64_t> changedCount,
                         const std::vector<std::int64_t>& failedIds);
    static JourneyChangeOutcome partial(std::set<std::int64_t> changed, std::set<std::int64_t> refused) {
        return JourneyChangeOutcome(Kind::partial, std::move(changed), std::move(refused));
    }
    static JourneyChangeOutcome done() { return JourneyChangeOutcome(Kind::done, {}, {}); }
    static JourneyChangeOutcome refusedAll() { return JourneyChangeOutcome(Kind::refused, {}, {}); }

    Kind kind() const noexcept { return kind_; }
    // The items that changed, and those to keep selected, of the ones asked for.
    std::set<std::int64_t> changedIds(const std::set<std::int64_t>& requested) const;
    std::set<std::int64_t> refusedIds(const std::set<std::int64_t>& requested) const;
    bool changedAny() const noexcept { return kind_ != Kind::refused; }

    bool operator==(const JourneyChangeOutcome&) const = default;

private:
    JourneyChangeOutcome(Kind kind, std::set<std::int64_t> changed, std::set<std::int64_t> refused)
        : kind_(kind)
        , changed_(std::move(changed))
        , refused_(std::move(refused)) {}
    Kind kind_;
    std::set<std::int64_t> changed_;
    std::set<std::int64_t> refused_;
};

// A journey's count line: "12 photos · 3 videos", the videos only when there is one or more.
namespace JourneyCountText {
std::string text(std::int64_t photoCount, std::int64_t videoCount);
}

template <class Edge> std::optional<JourneyMediaItem> JourneyMediaItem::fromMediaEdge(const Edge& edge) {
    if (const auto image = edge.asImage()) {
        return photo({image->id(), image->thumbnailUrl(), image->blurhash(), image->width(), image->height(),
                      image->rotation()});
    }
    if (const auto clip = edge.asVideo()) {
        return video({clip->id(), clip->title(), clip->thumbnailUrl(), clip->blurhash(),
                      clip->durationSeconds(), clip->width(), clip->height()});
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

template <class Edge> JourneyMediaItem JourneyDetailData::photoOf(const Edge& edge) {
    return JourneyMediaItem::photo(
        {edge.id(), edge.thumbnailUrl(), edge.blurhash(), edge.width(), edge.height(), edge.rotation()});
}

template <class Journey> JourneyDetailData JourneyDetailData::fromDetail(const Journey& journey) {
    JourneyDetailData data;
    data.id = journey.id();
    data.name = journey.name();
    data.description = journey.description();
    data.status = journey.status();
    data.imageCount = journey.imageCount();
    data.videoCount = journey.videoCount();
    data.isSecret = journey.isSecret();
    data.isOwner = journey.isOwner();
    const auto images = journey.images();
    for (const auto& edge : images.edges()) {
        data.media.push_back(photoOf(edge));
    }
    data.hasNextPage = images.pageInfo().hasNextPage();
    return data;
}

template <class Edge>
void JourneyDetailData::appendPhotos(const std::vector<Edge>& imageEdges, bool hasNext) {
    std::vector<JourneyMediaItem> items;
    items.reserve(imageEdges.size());
    for (const auto& edge : imageEdges) {
        items.push_back(photoOf(edge));
    }
    appendPhotos(items, hasNext);
}

template <class Journey> JourneyCreations JourneyCreations::fromJourney(const Journey& journey) {
    JourneyCreations out;
    const auto generation = journey.videoGeneration();
    out.gate = VideoGenerationGate(generation.available(), generation.reason());
    for (const auto& film : journey.generatedVideos()) {
        out.videos.push_back({film.id(), film.title(), film.thumbnailUrl(), film.blurhash(),
                              film.durationSeconds(), film.width(), film.height()});
    }
    for (const auto& edge : journey.generatedImages().edges()) {
        out.pictures.push_back(
            {edge.id(), edge.resultUrl(), edge.resultBlurhash(), edge.resultWidth(), edge.resultHeight()});
    }
    if (const auto cover = journey.aiCoverImage()) {
        out.coverPictureId = cover->id();
    }
    const auto ids = journey.videoIds();
    out.includedVideoIds = std::set<std::int64_t>(ids.begin(), ids.end());
    return out;
}

} // namespace korvane
