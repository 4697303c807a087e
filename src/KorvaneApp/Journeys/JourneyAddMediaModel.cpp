/*
 * Lets a user pick library photos and videos and add them to a journey, keeping what was refused
 * selected for another try. Toggles edit two selections; `add` copies both, awaits the injected
 * add function, then moves the changed ids into the added sets and leaves the refused ones
 * selected. `isAdding_` is raised across that wait and blocks toggles and a second add.
 * `addMediaToJourney` does the sending, photos before videos, and reports a partial success as an
 * outcome with an error inside.
 */
#include "KorvaneApp/Journeys/JourneyAddMediaModel.h"

#include "KorvaneApp/Journeys/JourneyClient.h"
#include "KorvaneApp/Runtime/DescribeError.h"

#include <vector>

namespace korvane {

Async<JourneyAddOutcome> addMediaToJourney(std::shared_ptr<JourneyClient> client, std::int64_t journeyId,
                                           std::set<std::int64_t> photoIds, std::set<std::int64_t> videoIds) {
    JourneyAddOutcome outcome;
    if (!photoIds.empty()) {
        // An exception here leaves the coroutine before the videos are sent, so the caller can
        // treat the whole selection as not added.
        const auto answer = co_await client->addPhotos(
            journeyId, std::vector<std::int64_t>(photoIds.begin(), photoIds.end()));
        outcome.photos = JourneyChangeOutcome(photoIds, answer.changedCount, answer.failedIds);
    }
    if (!videoIds.empty()) {
        try {
            const auto answer = co_await client->addVideos(
                journeyId, std::vector<std::int64_t>(videoIds.begin(), videoIds.end()));
            outcome.videos = JourneyChangeOutcome(videoIds, answer.changedCount, answer.failedIds);
        } catch (...) {
            // Photos sent before stay added on the service: report them with the error.
            if (photoIds.empty() || !outcome.photos.changedAny()) {
                // With no photo changed there is no partial success to report, so the error goes
                // out as a plain failure. For example, a videos-only request that fails always
                // ends here.
                throw;
            }
            outcome.videos = JourneyChangeOutcome::refusedAll();
            outcome.failure = std::current_exception();
        }
    }
    co_return outcome;
}

// Numbers without a tab, such as 2 or -1, give nullopt and are never cast into an invalid enum
// value.
std::optional<JourneyAddMediaModel::Tab> JourneyAddMediaModel::tabFromRawValue(int raw) {
    if (raw == 0) {
        return Tab::photos;
    }
    if (raw == 1) {
        return Tab::videos;
    }
    return std::nullopt;
}

JourneyAddMediaModel::JourneyAddMediaModel(std::shared_ptr<InfiniteQuery<JourneyMediaPhoto>> photos,
                                           std::shared_ptr<InfiniteQuery<JourneyVideoItem>> videos,
                                           std::set<std::int64_t> includedVideoIds, AddToJourney addToJourney)
    : photos_(std::move(photos))
    , videos_(std::move(videos))
    , includedVideoIds_(std::move(includedVideoIds))
    , addToJourney_(std::move(addToJourney)) {}

std::shared_ptr<JourneyAddMediaModel> JourneyAddMediaModel::make(std::shared_ptr<JourneyClient> client,
                                                                 std::set<std::int64_t> includedVideoIds,
                                                                 AddToJourney addToJourney, Clock& clock) {
    // Both queries get the same policy, and their page loaders each hold the client by shared_ptr,
    // so it stays alive for as long as they do.
    QueryPolicy policy;
    policy.staleAfter = std::chrono::seconds(30);
    policy.retries = 1;
    policy.retryDelay = std::chrono::seconds(1);
    auto photos = InfiniteQuery<JourneyMediaPhoto>::make(
        policy, "Couldn't load your photos",
        [client](std::int64_t page) { return client->libraryPhotos(page, 30); }, clock);
    auto videos = InfiniteQuery<JourneyVideoItem>::make(
        policy, "Couldn't load your videos",
        [client](std::int64_t page) { return client->libraryVideos(page, 30); }, clock);
    return std::make_shared<JourneyAddMediaModel>(std::move(photos), std::move(videos),
                                                  std::move(includedVideoIds), std::move(addToJourney));
}

namespace {

// Takes the id out of the selection, or adds it while the selection is below its limit.
void toggleWithinLimit(Observable<std::set<std::int64_t>>& selected, std::int64_t id) {
    auto selection = selected.get();
    // Removal is tested before the limit, so a full selection can still shrink. The limit counts
    // each set separately: with 200 photos selected, another photo is ignored but a video can
    // still be added.
    if (selection.contains(id)) {
        selection.erase(id);
    } else if (selection.size() >= JourneyAddMediaModel::selectionLimit) {
        return;
    } else {
        selection.insert(id);
    }
    selected.set(std::move(selection));
}

} // namespace

void JourneyAddMediaModel::togglePhoto(std::int64_t id) {
    // A toggle during an add would be lost, since the selection is replaced by the refused ids
    // when the answer arrives.
    if (isAdding_.get() || addedPhotos_.get().contains(id)) {
        return;
    }
    toggleWithinLimit(selectedPhotos_, id);
}

void JourneyAddMediaModel::toggleVideo(std::int64_t id) {
    if (isAdding_.get() || isVideoLocked(id)) {
        return;
    }
    toggleWithinLimit(selectedVideos_, id);
}

// Locked videos come from two places: the set given at construction, which never changes, and the
// ones this model has added since.
bool JourneyAddMediaModel::isVideoLocked(std::int64_t id) const {
    return includedVideoIds_.contains(id) || addedVideos_.get().contains(id);
}

bool JourneyAddMediaModel::canAdd() const {
    return !isAdding_.get() && (!selectedPhotos_.get().empty() || !selectedVideos_.get().empty());
}

// One photo and three videos give "1 photo and 3 videos selected"; three videos alone give "3
// videos selected".
std::string JourneyAddMediaModel::selectionText() const {
    const auto part = [](std::size_t count, const char* one, const char* many) {
        return count == 1 ? std::string(one) : std::to_string(count) + many;
    };
    std::string text;
    if (const auto photos = selectedPhotos_.get().size()) {
        text = part(photos, "1 photo", " photos");
    }
    if (const auto videos = selectedVideos_.get().size()) {
        text += (text.empty() ? "" : " and ") + part(videos, "1 video", " videos");
    }
    return text.empty() ? "Nothing selected" : text + " selected";
}

// Shared by the full and the partial result, so photos are settled the same way whether or not the
// videos failed.
void JourneyAddMediaModel::record(const std::set<std::int64_t>& askedPhotos,
                                  const JourneyChangeOutcome& photos) {
    addedPhotos_.modify([&](auto& added) {
        const auto changed = photos.changedIds(askedPhotos);
        added.insert(changed.begin(), changed.end());
    });
    selectedPhotos_.set(photos.refusedIds(askedPhotos));
}

Async<bool> JourneyAddMediaModel::add() {
    if (!canAdd()) {
        co_return true;
    }
    // Set before the first suspension, so a second call made while this one waits fails `canAdd`
    // and returns without sending. Each path below must clear it again.
    isAdding_.set(true);
    message_.set(std::nullopt);
    // These are copies, so the answer is matched against exactly what was sent.
    const std::set<std::int64_t> askedPhotos = selectedPhotos_.get();
    const std::set<std::int64_t> askedVideos = selectedVideos_.get();
    std::optional<JourneyAddOutcome> outcome;
    std::exception_ptr failure;
    try {
        outcome = co_await addToJourney_(askedPhotos, askedVideos);
    } catch (...) {
        failure = std::current_exception();
    }
    // The call threw, so nothing is recorded and both selections stay as they were for a retry.
    if (!outcome) {
        message_.set(describeError(failure, "Couldn't add them to the journey"));
        isAdding_.set(false);
        co_return true;
    }
    if (outcome->failure) {
        // The videos failed after the photos were added: the photos are recorded as added, the
        // videos stay selected as they were.
        record(askedPhotos, outcome->photos);
        message_.set(describeError(outcome->failure, "Couldn't add them to the journey"));
        isAdding_.set(false);
        co_return true;
    }
    const auto addedPhotoIds = outcome->photos.changedIds(askedPhotos);
    const auto addedVideoIds = outcome->videos.changedIds(askedVideos);
    record(askedPhotos, outcome->photos);
    addedVideos_.modify([&](auto& added) { added.insert(addedVideoIds.begin(), addedVideoIds.end()); });
    selectedVideos_.set(outcome->videos.refusedIds(askedVideos));
    // Whatever is still selected was refused. If photos 1, 2 and 3 were asked for and 2 was
    // refused, 1 and 3 are now in the added set, 2 stays selected, and the sheet stays open with
    // the "Some" message.
    if (selectedPhotos_.get().empty() && selectedVideos_.get().empty()) {
        isAdding_.set(false);
        co_return false;
    }
    message_.set(addedPhotoIds.empty() && addedVideoIds.empty()
                     ? "These couldn't be added to the journey."
                     : "Some couldn't be added to the journey. They're still selected.");
    isAdding_.set(false);
    co_return true;
}

} // namespace korvane
