#pragma once

#include "Concurrency/Async.h"
#include "KorvaneApp/Journeys/JourneySummary.h"
#include "KorvaneApp/Runtime/PageResult.h"
#include "KorvaneAppCore/journeys/JourneyCreations.h"
#include "KorvaneAppCore/journeys/JourneyDetailData.h"
#include "KorvaneAppCore/journeys/JourneyMediaItem.h"
#include "KorvaneGraphQL/schema/inputs/CreateJourneyInput.h"
#include "KorvaneGraphQL/schema/inputs/UpdateJourneyInput.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

class NetworkService;

// The service's answer to adding or removing a journey's media.
struct JourneyChangeAnswer {
    std::optional<std::int64_t> changedCount; // absent for photo additions
    std::vector<std::int64_t> failedIds;      // in the service's order
    std::optional<std::int64_t> count;        // the journey's new number of videos or photos
    bool operator==(const JourneyChangeAnswer&) const = default;
};

// Everything the journey screens and models ask of the service. Identifiers beyond the 32-bit
// range the service takes fail with JourneyIdentifierOutOfRange or MediaIdentifierOutOfRange
// before anything is sent.
class JourneyClient {
public:
    virtual ~JourneyClient() = default;

    virtual Async<PageResult<JourneySummary>> journeys(std::int64_t page, std::int64_t pageSize,
                                                       std::optional<std::string> keyword) = 0;
    // None for a journey that is gone or not visible to the user.
    virtual Async<std::optional<JourneyDetailData>> detail(std::int64_t journeyId, std::int64_t page,
                                                           std::int64_t pageSize) = 0;
    virtual Async<std::optional<JourneyMediaPage>> media(std::int64_t journeyId, std::int64_t page,
                                                         std::int64_t pageSize) = 0;
    virtual Async<std::optional<JourneySummary>> hero(std::int64_t journeyId) = 0;
    virtual Async<JourneyChangeAnswer> addVideos(std::int64_t journeyId,
                                                 std::vector<std::int64_t> videoIds) = 0;
    virtual Async<JourneyChangeAnswer> removeVideos(std::int64_t journeyId,
                                                    std::vector<std::int64_t> videoIds) = 0;
    virtual Async<JourneyChangeAnswer> addPhotos(std::int64_t journeyId,
                                                 std::vector<std::int64_t> imageIds) = 0;
    virtual Async<void> useCreationAsCover(std::int64_t journeyId, std::int64_t pictureId) = 0;
    virtual Async<void> deleteJourney(std::int64_t journeyId) = 0;
    virtual Async<PageResult<JourneyMediaPhoto>> libraryPhotos(std::int64_t page, std::int64_t pageSize) = 0;
    virtual Async<PageResult<JourneyVideoItem>> libraryVideos(std::int64_t page, std::int64_t pageSize) = 0;
    virtual Async<std::int64_t> createJourney(KorvaneAPI::CreateJourneyInput input) = 0;
    virtual Async<void> updateJourney(KorvaneAPI::UpdateJourneyInput input) = 0;
    virtual Async<JourneyCreations> creations(std::int64_t journeyId) = 0;
};

// The client over the application's GraphQL network service: one operation a request, queries
// from the network only with partial answers accepted, errors passed on unchanged.
class NetworkJourneyClient final : public JourneyClient {
public:
    explicit NetworkJourneyClient(std::shared_ptr<NetworkService> network);

    Async<PageResult<JourneySummary>> journeys(std::int64_t page, std::int64_t pageSize,
                                               std::optional<std::string> keyword) override;
    Async<std::optional<JourneyDetailData>> detail(std::int64_t journeyId, std::int64_t page,
                                                   std::int64_t pageSize) override;
    Async<std::optional<JourneyMediaPage>> media(std::int64_t journeyId, std::int64_t page,
                                                 std::int64_t pageSize) override;
    Async<std::optional<JourneySummary>> hero(std::int64_t journeyId) override;
    Async<JourneyChangeAnswer> addVideos(std::int64_t journeyId, std::vector<std::int64_t> videoIds) override;
    Async<JourneyChangeAnswer> removeVideos(std::int64_t journeyId,
                                            std::vector<std::int64_t> videoIds) override;
    Async<JourneyChangeAnswer> addPhotos(std::int64_t journeyId, std::vector<std::int64_t> imageIds) override;
    Async<void> useCreationAsCover(std::int64_t journeyId, std::int64_t pictureId) override;
    Async<void> deleteJourney(std::int64_t journeyId) override;
    Async<PageResult<JourneyMediaPhoto>> libraryPhotos(std::int64_t page, std::int64_t pageSize) override;
    Async<PageResult<JourneyVideoItem>> libraryVideos(std::int64_t page, std::int64_t pageSize) override;
    Async<std::int64_t> createJourney(KorvaneAPI::CreateJourneyInput input) override;
    Async<void> updateJourney(KorvaneAPI::UpdateJourneyInput input) override;
    Async<JourneyCreations> creations(std::int64_t journeyId) override;

private:
    std::shared_ptr<NetworkService> network_;
};

// The picture a library photo shows in the add-media sheet: its newest edit (the first of equal
// times) when it has edits, else its own.
template <class Edge> JourneyMediaPhoto libraryPhotoItem(const Edge& image) {
    const auto edits = image.editedImages();
    if (edits.empty()) {
        return {image.id(),     image.thumbnailUrl(), image.blurhash(), image.width(),
                image.height(), image.rotation(),     std::nullopt};
    }
    std::size_t newest = 0;
    for (std::size_t i = 1; i < edits.size(); ++i) {
        if (edits[i].createdAt() > edits[newest].createdAt()) {
            newest = i;
        }
    }
    const auto& edit = edits[newest];
    const auto thumbnail = edit.thumbnailUrl() ? edit.thumbnailUrl() : image.thumbnailUrl();
    const auto blurhash = edit.blurhash() ? edit.blurhash() : image.blurhash();
    return {image.id(), thumbnail, blurhash, edit.width(), edit.height(), 0, std::nullopt};
}

} // namespace korvane
