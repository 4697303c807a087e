#pragma once

#include "KorvaneAppCore/journeys/JourneyMediaItem.h"
#include "KorvaneGraphQL/EnumValue.h"
#include "KorvaneGraphQL/schema/enums/JourneyStatus.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace korvane {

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
    // By the time each was taken, as the page's heading says, whatever order the service gives
    // them in: the earliest first, those that do not say after the rest, each kind of tie in the
    // order received.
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
    void sortByTimeTaken();
    template <class Edge> static JourneyMediaItem photoOf(const Edge& edge);
};

template <class Edge> JourneyMediaItem JourneyDetailData::photoOf(const Edge& edge) {
    return JourneyMediaItem::photo({edge.id(), edge.thumbnailUrl(), edge.blurhash(), edge.width(),
                                    edge.height(), edge.rotation(), edge.capturedAt()});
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
    data.sortByTimeTaken();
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

} // namespace korvane
