#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/ContinuousClock.h"
#include "KorvaneApp/Journeys/JourneyAddMediaModel.h"
#include "KorvaneApp/Journeys/JourneyDraft.h"
#include "KorvaneApp/Journeys/JourneySummary.h"
#include "KorvaneAppCore/journeys/JourneyChangeOutcome.h"
#include "KorvaneAppCore/journeys/JourneyCreations.h"
#include "KorvaneAppCore/journeys/JourneyDetailData.h"
#include "KorvaneAppCore/journeys/JourneyMediaItem.h"
#include "Observation/Observable.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace korvane {

class JourneyClient;

// One journey's page: its detail with the media loaded so far, the card of its header and what
// the assistant made of it, and the owner's edits. Load failures become the phase, paging failures
// a flag; edit failures are thrown to the caller, which words and reports them. Main thread; the
// caller keeps the model alive while an operation runs (made as a shared_ptr).
class JourneyDetailModel : public std::enable_shared_from_this<JourneyDetailModel> {
public:
    struct Phase {
        enum class Kind { failed, loading, loaded, deleted };
        Kind kind = Kind::loading;
        std::string message; // what to show, for `failed`

        static Phase failed(std::string message) { return {Kind::failed, std::move(message)}; }
        static Phase loading() { return {Kind::loading, {}}; }
        static Phase loaded() { return {Kind::loaded, {}}; }
        static Phase deleted() { return {Kind::deleted, {}}; }
        bool operator==(const Phase&) const = default;
    };

    static constexpr std::int64_t pageSize = 30;

    JourneyDetailModel(std::int64_t journeyId, std::shared_ptr<JourneyClient> client);

    std::int64_t journeyId() const { return journeyId_; }
    const Phase& phase() const { return phase_.get(); }
    // Set by the page once it deleted the journey: no load result is stored after that.
    void markDeleted() { phase_.set(Phase::deleted()); }
    const std::optional<JourneyDetailData>& data() const { return data_.get(); }
    const std::optional<JourneySummary>& hero() const { return hero_.get(); }
    const JourneyCreations& creations() const { return creations_.get(); }
    bool isLoadingMore() const { return isLoadingMore_.get(); }
    bool loadMoreFailed() const { return loadMoreFailed_.get(); }
    const std::set<std::int64_t>& addingVideoIds() const { return addingVideoIds_.get(); }
    const std::optional<std::int64_t>& coverPictureInFlight() const { return coverPictureInFlight_.get(); }

    // What the page, its header and the journeys screen's toolbar show.
    std::string title() const;
    bool isOwner() const;
    bool isSecret() const;
    std::string countText() const;
    std::optional<JourneyVisibility> visibility() const;
    std::set<std::int64_t> includedVideoIds() const;
    // The edit form's starting values.
    JourneyDraft draft() const;

    // Detail, header card and creations side by side; returns when all three have finished.
    // `initial`: nothing is shown yet, so a failure replaces the page.
    Async<void> load(bool initial);
    // The next page of media, when there is one and none is being loaded.
    Async<void> loadMore();
    // Adds one generated film; a second call for the same film while one runs is done at once.
    Async<JourneyChangeOutcome> addVideo(JourneyVideoItem video);
    // Adds library photos and videos (the add-media sheet's add). A photo failure is thrown; a
    // video failure after photos were added is returned with the photos' outcome.
    Async<JourneyAddOutcome> add(std::set<std::int64_t> photoIds, std::set<std::int64_t> videoIds);
    Async<JourneyChangeOutcome> removeVideo(std::int64_t videoId);
    // Makes a generated picture the cover; ignored while another cover change runs.
    Async<void> setCover(JourneyGeneratedPicture picture);
    Async<void> update(JourneyDraft edited);

    // The add-media sheet of this journey, adding through `add`; the sheet keeps the model alive.
    std::shared_ptr<JourneyAddMediaModel> makeAddMediaModel(Clock& clock = ContinuousClock::shared());

private:
    Async<void> loadDetail(bool initial);
    Async<void> loadHero();
    Async<void> loadCreations();
    Async<JourneyChangeOutcome> addVideos(std::set<std::int64_t> videoIds, bool reload);
    void includeVideos(const std::set<std::int64_t>& videoIds);
    bool isDeleted() const { return phase_.get().kind == Phase::Kind::deleted; }

    const std::int64_t journeyId_;
    Observable<Phase> phase_{Phase::loading()};
    Observable<std::optional<JourneyDetailData>, Tell::always> data_;
    Observable<std::optional<JourneySummary>> hero_;
    Observable<JourneyCreations> creations_{JourneyCreations::empty()};
    Observable<bool> isLoadingMore_{false};
    Observable<bool> loadMoreFailed_{false};
    Observable<std::set<std::int64_t>> addingVideoIds_;
    Observable<std::optional<std::int64_t>> coverPictureInFlight_;
    const std::shared_ptr<JourneyClient> client_;
    std::int64_t currentPage_ = 1;
    // Raised each time a fresh first page replaces the data: a later page found with another
    // value belongs to the list that was replaced.
    std::int64_t generation_ = 0;
};

} // namespace korvane
