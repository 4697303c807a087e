#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/ContinuousClock.h"
#include "KorvaneApp/Runtime/InfiniteQuery.h"
#include "KorvaneAppCore/journeys/JourneyChangeOutcome.h"
#include "KorvaneAppCore/journeys/JourneyMediaItem.h"
#include "Observation/Observable.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace korvane {

class JourneyClient;

// What adding photos and videos to a journey did. The photos go first; when the videos fail
// after photos were added, `failure` holds that error and `photos` what was added, so that the
// added photos are not shown as unadded (and sent again by a retry).
struct JourneyAddOutcome {
    JourneyChangeOutcome photos = JourneyChangeOutcome::done();
    JourneyChangeOutcome videos = JourneyChangeOutcome::done();
    std::exception_ptr failure;
};

// Sends the photos and the videos (each in ascending order; an empty set is not sent and counts
// as done) and turns each answer into its outcome. A photo failure is thrown: nothing was added.
Async<JourneyAddOutcome> addMediaToJourney(std::shared_ptr<JourneyClient> client, std::int64_t journeyId,
                                           std::set<std::int64_t> photoIds, std::set<std::int64_t> videoIds);

// The sheet in which the user picks library photos and videos to add to one journey. Main thread.
class JourneyAddMediaModel {
public:
    enum class Tab { photos = 0, videos = 1 };
    static std::optional<Tab> tabFromRawValue(int raw);

    using AddToJourney = std::function<Async<JourneyAddOutcome>(std::set<std::int64_t> photoIds,
                                                                std::set<std::int64_t> videoIds)>;

    static constexpr std::size_t selectionLimit = 200;

    JourneyAddMediaModel(std::shared_ptr<InfiniteQuery<JourneyMediaPhoto>> photos,
                         std::shared_ptr<InfiniteQuery<JourneyVideoItem>> videos,
                         std::set<std::int64_t> includedVideoIds, AddToJourney addToJourney);
    // The journey page's sheet: library pages of 30 from the client, stale after 30 s, one retry.
    static std::shared_ptr<JourneyAddMediaModel> make(std::shared_ptr<JourneyClient> client,
                                                      std::set<std::int64_t> includedVideoIds,
                                                      AddToJourney addToJourney,
                                                      Clock& clock = ContinuousClock::shared());

    Tab tab() const { return tab_.get(); }
    void setTab(Tab tab) { tab_.set(tab); }
    const std::shared_ptr<InfiniteQuery<JourneyMediaPhoto>>& photos() const { return photos_; }
    const std::shared_ptr<InfiniteQuery<JourneyVideoItem>>& videos() const { return videos_; }
    const std::set<std::int64_t>& selectedPhotos() const { return selectedPhotos_.get(); }
    const std::set<std::int64_t>& selectedVideos() const { return selectedVideos_.get(); }
    const std::set<std::int64_t>& addedPhotos() const { return addedPhotos_.get(); }
    const std::set<std::int64_t>& addedVideos() const { return addedVideos_.get(); }
    bool isAdding() const { return isAdding_.get(); }
    const std::optional<std::string>& message() const { return message_.get(); }

    void togglePhoto(std::int64_t id);
    void toggleVideo(std::int64_t id);
    bool isVideoLocked(std::int64_t id) const;
    bool canAdd() const;
    std::string selectionText() const;
    // True when the sheet stays open, false when everything selected was added.
    Async<bool> add();

private:
    void record(const std::set<std::int64_t>& askedPhotos, const JourneyChangeOutcome& photos);

    Observable<Tab> tab_{Tab::photos};
    std::shared_ptr<InfiniteQuery<JourneyMediaPhoto>> photos_;
    std::shared_ptr<InfiniteQuery<JourneyVideoItem>> videos_;
    Observable<std::set<std::int64_t>> selectedPhotos_;
    Observable<std::set<std::int64_t>> selectedVideos_;
    Observable<std::set<std::int64_t>, Tell::always> addedPhotos_;
    Observable<std::set<std::int64_t>, Tell::always> addedVideos_;
    Observable<bool> isAdding_{false};
    Observable<std::optional<std::string>> message_;
    const std::set<std::int64_t> includedVideoIds_;
    AddToJourney addToJourney_;
};

} // namespace korvane
