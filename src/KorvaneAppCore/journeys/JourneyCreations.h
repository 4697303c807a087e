#pragma once

#include "Concurrency/Async.h"
#include "KorvaneAppCore/journeys/JourneyMediaItem.h"
#include "KorvaneCore/video/VideoGenerationGate.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane {

class NetworkService;

struct JourneyGeneratedPicture {
    std::int64_t id = 0; // what is sent as the cover's `aiCoverMessageId`
    std::string url;
    std::optional<std::string> blurhash;
    std::optional<std::int64_t> width;
    std::optional<std::int64_t> height;

    bool operator==(const JourneyGeneratedPicture&) const = default;
};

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

template <class Journey> JourneyCreations JourneyCreations::fromJourney(const Journey& journey) {
    JourneyCreations out;
    const auto generation = journey.videoGeneration();
    out.gate = VideoGenerationGate(generation.available(), generation.reason());
    for (const auto& film : journey.generatedVideos()) {
        out.videos.push_back({film.id(), film.title(), film.thumbnailUrl(), film.blurhash(),
                              film.durationSeconds(), film.width(), film.height(), std::nullopt});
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
