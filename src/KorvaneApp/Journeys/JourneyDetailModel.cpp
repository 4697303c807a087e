/*
 * Keeps the state of one journey's page in observables and brings it up to date through loads,
 * paging and edits. A load fetches the detail, the header card and the creations side by side,
 * each stored on its own. An edit calls the client first, changes the local state once the service
 * has answered, then reads again what it affected. Other calls can run during a wait, so results
 * are checked against the deleted phase, and later pages against a generation number, before they
 * are stored.
 */
#include "KorvaneApp/Journeys/JourneyDetailModel.h"

#include "Base/FindError.h"
#include "Concurrency/CancellationError.h"
#include "Concurrency/TaskGroup.h"
#include "KorvaneApp/Journeys/JourneyClient.h"
#include "KorvaneApp/Runtime/DescribeError.h"
#include "KorvaneAppCore/journeys/JourneyCountText.h"
#include "KorvaneAppCore/journeys/JourneyIdentifier.h"

#include <algorithm>
#include <exception>
#include <vector>

namespace korvane {

namespace {

// Shown both when the service returns no journey and when the identifier is beyond what it
// accepts.
constexpr const char* notThere = "This journey isn't there any more, or isn't shared with you.";

// A journey identifier the service cannot be asked about names no journey the user has.
bool isOutOfRange(const std::exception_ptr& failure) {
    return findError<JourneyIdentifierOutOfRange>(failure) != nullptr;
}

} // namespace

// Sends nothing; the phase stays at loading until load is called and answers.
JourneyDetailModel::JourneyDetailModel(std::int64_t journeyId, std::shared_ptr<JourneyClient> client)
    : journeyId_(journeyId)
    , client_(std::move(client)) {}

// The detail wins over the card, and the name is empty until one of them has arrived. isOwner,
// isSecret and countText choose in the same order.
std::string JourneyDetailModel::title() const {
    if (const auto& data = data_.get()) {
        return data->name;
    }
    if (const auto& hero = hero_.get()) {
        return hero->name;
    }
    return {};
}

// False until something has loaded, so the page does not count as the user's own too early.
bool JourneyDetailModel::isOwner() const {
    if (const auto& data = data_.get()) {
        return data->isOwner;
    }
    if (const auto& hero = hero_.get()) {
        return hero->isOwner;
    }
    return false;
}

bool JourneyDetailModel::isSecret() const {
    if (const auto& data = data_.get()) {
        return data->isSecret;
    }
    if (const auto& hero = hero_.get()) {
        return hero->visibility == JourneyVisibility::secret;
    }
    return false;
}

// Uses the journey's totals rather than the media loaded so far, so the text does not grow while
// paging.
std::string JourneyDetailModel::countText() const {
    if (const auto& data = data_.get()) {
        return JourneyCountText::text(data->imageCount, data->videoCount);
    }
    if (const auto& hero = hero_.get()) {
        return JourneyCountText::text(hero->imageCount, hero->videoCount);
    }
    return JourneyCountText::text(0, 0);
}

// The card comes first here, unlike in title, because it holds the exact visibility while the
// detail knows only secret or not.
std::optional<JourneyVisibility> JourneyDetailModel::visibility() const {
    const auto& hero = hero_.get();
    const auto& data = data_.get();
    if (hero) {
        // The card may be older than a detail loaded after an edit of the secrecy.
        if (data && (hero->visibility == JourneyVisibility::secret) != data->isSecret) {
            // With a card that says secret and a detail that does not, the result is onlyYou, as
            // the detail cannot name a wider visibility. When both agree on the secrecy, the
            // card's value stands.
            return data->isSecret ? JourneyVisibility::secret : JourneyVisibility::onlyYou;
        }
        return hero->visibility;
    }
    // Without a card both calls answer from the detail alone. A journey that is neither secret nor
    // the user's own, or not loaded yet, has no visibility to show.
    if (isSecret()) {
        return JourneyVisibility::secret;
    }
    if (isOwner()) {
        return JourneyVisibility::onlyYou;
    }
    return std::nullopt;
}

// The loaded media covers only the pages fetched so far, so the set kept with the creations is
// joined to it; a video in both counts once.
std::set<std::int64_t> JourneyDetailModel::includedVideoIds() const {
    std::set<std::int64_t> ids = creations_.get().includedVideoIds;
    if (const auto& data = data_.get()) {
        const auto media = data->videoIds();
        ids.insert(media.begin(), media.end());
    }
    return ids;
}

// The card fills the whole form and the detail then corrects the secrecy. Without a card only the
// name, description and secrecy are known, and the rest stays blank.
JourneyDraft JourneyDetailModel::draft() const {
    const auto& data = data_.get();
    if (const auto& hero = hero_.get()) {
        JourneyDraft draft = JourneyDraft::fromSummary(*hero);
        if (data) {
            draft.isSecret = data->isSecret;
        }
        return draft;
    }
    JourneyDraft draft = JourneyDraft::blank();
    if (data) {
        draft.name = data->name;
        draft.description = data->description;
        draft.isSecret = data->isSecret;
    }
    return draft;
}

// The tasks use this model directly, so it must outlive the group. The group's result is dropped
// because each load has already dealt with its own failure in the state it owns.
Async<void> JourneyDetailModel::load(bool initial) {
    co_await withTaskGroup<void>([this, initial](TaskGroup<void>& group) -> Async<void> {
        group.spawn([this, initial] { return loadDetail(initial); });
        group.spawn([this] { return loadHero(); });
        group.spawn([this] { return loadCreations(); });
        (void)co_await group.waitAllKeepingErrors();
    });
}

Async<void> JourneyDetailModel::loadDetail(bool initial) {
    // Only a first load with nothing to show goes back to loading, so a refresh leaves the page in
    // place. A deleted phase must not be overwritten, as it is what stops later results from being
    // stored.
    if (initial && !data_.get() && !isDeleted()) {
        phase_.set(Phase::loading());
    }
    std::optional<JourneyDetailData> detail;
    // Kept for later, so that the deleted check comes before a failure and a result alike.
    std::exception_ptr failure;
    try {
        detail = co_await client_->detail(journeyId_, 1, pageSize);
    } catch (...) {
        failure = std::current_exception();
    }
    if (isDeleted()) {
        co_return;
    }
    const bool shown = data_.get().has_value();
    if (failure) {
        // A cancelled load changes nothing, and a failed refresh leaves the page that is already
        // shown. A refresh with no data to show still reports its failure.
        if (isCancellation(failure) || (shown && !initial)) {
            co_return;
        }
        phase_.set(Phase::failed(isOutOfRange(failure)
                                     ? std::string(notThere)
                                     : describeError(failure, "Couldn't load this journey")));
        co_return;
    }
    if (!detail) {
        if (!initial && shown) {
            co_return;
        }
        phase_.set(Phase::failed(notThere));
        co_return;
    }
    // The mixed list of photos and videos in place of the detail's own photos, when it comes.
    std::optional<JourneyMediaPage> media;
    try {
        media = co_await client_->media(journeyId_, 1, pageSize);
    } catch (const CancellationError&) {
        // Passed on so that a cancelled load does not store a half-finished result; other failures
        // fall back to the photos.
        throw;
    } catch (...) {
        // The detail's own first page of photos is shown instead.
    }
    if (media) {
        // True puts this page in as the first one; loadMore passes false to add to the list.
        detail->apply(*media, true);
    }
    // Checked again because the journey may have been deleted during the media request.
    if (isDeleted()) {
        co_return;
    }
    // The page number and generation change before the data, so an observer of the new data finds
    // them matching. If three pages were loaded, the refresh leaves one, and the next loadMore
    // asks for page 2.
    currentPage_ = 1;
    ++generation_;
    loadMoreFailed_.set(false);
    data_.set(std::move(detail));
    phase_.set(Phase::loaded());
}

Async<void> JourneyDetailModel::loadHero() {
    std::optional<JourneySummary> hero;
    try {
        hero = co_await client_->hero(journeyId_);
    } catch (const CancellationError&) {
        throw;
    } catch (...) {
        co_return; // the header keeps what it shows
    }
    // An empty answer keeps the earlier card, just as a failure does.
    if (hero && !isDeleted()) {
        hero_.set(std::move(hero));
    }
}

Async<void> JourneyDetailModel::loadCreations() {
    std::optional<JourneyCreations> creations;
    std::exception_ptr failure;
    try {
        creations = co_await client_->creations(journeyId_);
    } catch (...) {
        failure = std::current_exception();
    }
    if (isCancellation(failure) || isDeleted()) {
        co_return;
    }
    // Unlike the card, the creations are replaced by an empty value when their request fails.
    creations_.set(creations ? std::move(*creations) : JourneyCreations::empty());
}

Async<void> JourneyDetailModel::loadMore() {
    {
        const auto& data = data_.get();
        if (!data || !data->hasNextPage || isLoadingMore_.get()) {
            co_return;
        }
    }
    // Set before the first wait, so that a second call made meanwhile stops at the check above.
    isLoadingMore_.set(true);
    loadMoreFailed_.set(false);
    const std::int64_t page = currentPage_ + 1;
    // With page 2 loaded and generation 5, this asks for page 3 and remembers 5. If a refresh
    // raises the generation to 6 during the wait, the answer is dropped and the page number stays
    // at the refresh's 1.
    const std::int64_t token = generation_;
    // A list must go on with the query it began with: the two page through different items, and
    // switching between them would skip or repeat media.
    const bool mixed = data_.get()->mixesVideos;
    std::exception_ptr failure;
    try {
        if (mixed) {
            auto next = co_await client_->media(journeyId_, page, pageSize);
            if (next && token == generation_ && data_.get() && !isDeleted()) {
                data_.modify([&](auto& data) { data->apply(*next, false); });
                // Moves on only once the items are in, so a failed, empty or outdated answer
                // leaves the same page to be asked for again.
                currentPage_ = page;
            }
        } else {
            auto next = co_await client_->detail(journeyId_, page, pageSize);
            if (next && token == generation_ && data_.get() && !isDeleted()) {
                data_.modify([&](auto& data) { data->appendPhotos(next->media, next->hasNextPage); });
                currentPage_ = page;
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // A failure that belongs to a replaced list is not shown against the new one.
    if (failure && token == generation_ && !isCancellation(failure)) {
        loadMoreFailed_.set(true);
    }
    // Reached after failures too, since all are caught above; otherwise paging would stay blocked.
    isLoadingMore_.set(false);
}

void JourneyDetailModel::includeVideos(const std::set<std::int64_t>& videoIds) {
    creations_.modify([&](JourneyCreations& creations) {
        creations.includedVideoIds.insert(videoIds.begin(), videoIds.end());
    });
}

Async<JourneyChangeOutcome> JourneyDetailModel::addVideos(std::set<std::int64_t> videoIds, bool reload) {
    const auto answer =
        co_await client_->addVideos(journeyId_, std::vector<std::int64_t>(videoIds.begin(), videoIds.end()));
    JourneyChangeOutcome outcome(videoIds, answer.changedCount, answer.failedIds);
    // Recorded before the reload, so the videos count as included even if the reload fails.
    includeVideos(outcome.changedIds(videoIds));
    if (outcome.changedAny() && reload) {
        co_await loadDetail(false);
    }
    co_return outcome;
}

Async<JourneyChangeOutcome> JourneyDetailModel::addVideo(JourneyVideoItem video) {
    const std::int64_t id = video.id;
    if (addingVideoIds_.get().contains(id)) {
        co_return JourneyChangeOutcome::done();
    }
    // Marked before the wait, which is what lets a second call for this film return at once.
    addingVideoIds_.modify([&](auto& ids) { ids.insert(id); });
    std::optional<JourneyChangeOutcome> outcome;
    std::exception_ptr failure;
    try {
        outcome = co_await addVideos({id}, true);
    } catch (...) {
        failure = std::current_exception();
    }
    // Must come before the rethrow, or the film would stay marked and later attempts would return
    // done without adding it.
    addingVideoIds_.modify([&](auto& ids) { ids.erase(id); });
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return *outcome;
}

Async<JourneyAddOutcome> JourneyDetailModel::add(std::set<std::int64_t> photoIds,
                                                 std::set<std::int64_t> videoIds) {
    // The videos' failure after photos were added comes back with the photos' outcome, so that the
    // page shows those photos and the sheet does not send them again.
    JourneyAddOutcome outcome = co_await addMediaToJourney(client_, journeyId_, photoIds, videoIds);
    if (!outcome.failure) {
        includeVideos(outcome.videos.changedIds(videoIds));
    }
    // The outcome of an empty request says nothing about a change, so only sets that held
    // something can cause a reload.
    const bool photosChanged = !photoIds.empty() && outcome.photos.changedAny();
    const bool videosChanged = !videoIds.empty() && outcome.videos.changedAny();
    if (photosChanged || videosChanged) {
        co_await loadDetail(false);
        co_await loadHero();
    }
    co_return outcome;
}

Async<JourneyChangeOutcome> JourneyDetailModel::removeVideo(std::int64_t videoId) {
    const auto answer = co_await client_->removeVideos(journeyId_, {videoId});
    const std::set<std::int64_t> asked{videoId};
    JourneyChangeOutcome outcome(asked, answer.changedCount, answer.failedIds);
    // If the service removed nothing, the local state stays as it is and no reload is made.
    if (!outcome.changedAny()) {
        co_return outcome;
    }
    // Needed as well as the change to the grid, because includedVideoIds joins both sources and
    // would still report the video.
    creations_.modify([&](JourneyCreations& creations) { creations.includedVideoIds.erase(videoId); });
    if (data_.get()) {
        // Out of the grid before the reload answers.
        data_.modify([&](auto& data) {
            std::erase_if(data->media,
                          [&](const JourneyMediaItem& item) { return item.videoId() == videoId; });
            // Without a count from the service the old total stands until the reload answers. A
            // failed reload keeps these local changes, as a refresh does not replace shown data on
            // failure.
            if (answer.count) {
                data->videoCount = *answer.count;
            }
        });
    }
    co_await loadDetail(false);
    co_return outcome;
}

Async<void> JourneyDetailModel::setCover(JourneyGeneratedPicture picture) {
    if (coverPictureInFlight_.get()) {
        co_return;
    }
    coverPictureInFlight_.set(picture.id);
    std::exception_ptr failure;
    try {
        co_await client_->useCreationAsCover(journeyId_, picture.id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Cleared before the rethrow, so the user can choose a cover again after a failure.
        coverPictureInFlight_.set(std::nullopt);
        std::rethrow_exception(failure);
    }
    creations_.modify([&](JourneyCreations& creations) { creations.coverPictureId = picture.id; });
    // The creations only hold the picture's identifier; the header's new image comes with the
    // card, and the change counts as running until then.
    co_await loadHero();
    coverPictureInFlight_.set(std::nullopt);
}

Async<void> JourneyDetailModel::update(JourneyDraft edited) {
    // Taken from the state as it is now, before the request, to give updateInput the values the
    // edits are measured against.
    const JourneyDraft original = draft();
    const auto& hero = hero_.get();
    // An empty time zone counts as none, and so does a card that has not loaded.
    const bool journeyHasTimeZone = hero && hero->timeZone && !hero->timeZone->empty();
    co_await client_->updateJourney(edited.updateInput(journeyId_, original, journeyHasTimeZone));
    // Reached only if the update succeeded. All three parts are read again, and a failed refresh
    // of the detail keeps the page.
    co_await load(false);
}

std::shared_ptr<JourneyAddMediaModel> JourneyDetailModel::makeAddMediaModel(Clock& clock) {
    return JourneyAddMediaModel::make(
        client_, includedVideoIds(),
        [self = shared_from_this()](std::set<std::int64_t> photoIds, std::set<std::int64_t> videoIds) {
            return self->add(std::move(photoIds), std::move(videoIds));
        },
        clock);
}

} // namespace korvane
