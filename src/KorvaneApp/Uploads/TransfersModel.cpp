/*
 * Stands between the upload hub and the GUI: commands go to the hub, and its state comes back as
 * observable values. State arrives by two routes, the event loop begun by `start` and a fresh read
 * after a command, and both end in `applyState`, which also moves the photo and video revisions.
 * Background work holds the model weakly while it waits, so it does not keep it alive. Failures of
 * background work meet in `reportBackgroundFailure`, while those of direct commands go to the
 * caller. `shutdown` ends the loops, stops the hub and then flushes what is still unwritten.
 */
#include "KorvaneApp/Uploads/TransfersModel.h"

#include "Concurrency/Attempt.h"
#include "Concurrency/CancellationError.h"
#include "Concurrency/GuiThread.h"
#include "Desktop/FileManager.h"
#include "KorvaneApp/Runtime/DescribeError.h"
#include "KorvaneApp/SignIn/SignedInUser.h"
#include "KorvaneApp/SignIn/UploadErrorText.h"
#include "KorvaneApp/Uploads/FailureRelay.h"
#include "KorvaneHome/logging/KorvaneLogger.h"
#include "KorvaneTransfer/history/UnconfirmedPhotosStore.h"
#include "KorvaneTransfer/history/UploadLabelsStore.h"
#include "KorvaneTransfer/hub/UploadHub.h"
#include "KorvaneTransfer/inputs/UploadExtensions.h"
#include "KorvaneUploadText/UploadNoteText.h"

#include <algorithm>

namespace korvane {

namespace {

// Ids go back to the hub in steps of at most this many, so one request never holds the hub's
// chain for the whole of a very long list.
constexpr std::size_t idChunk = 5000;

// Counts the finished items of one kind in a state; `applyState` compares two such counts to
// notice new successes.
std::size_t successes(const UploadQueueState& state, UploadMediaKind kind) {
    return static_cast<std::size_t>(
        std::count_if(state.items.begin(), state.items.end(), [&](const UploadItem& item) {
            return item.kind == kind && item.status == UploadItemStatus::success;
        }));
}

} // namespace

// Built in two steps because the panels are given the shared pointer, which does not exist until
// the constructor has returned.
std::shared_ptr<TransfersModel> TransfersModel::make(Engine engine) {
    std::shared_ptr<TransfersModel> model(new TransfersModel(std::move(engine)));
    model->panels_ = makePanels(model, model->engine_);
    return model;
}

TransfersModel::TransfersModel(Engine engine)
    : engine_(std::move(engine)) {
    // Fills in the parts the caller left empty, so that later code can call `describe` and write
    // to `account` without checking them.
    if (!engine_.describe) {
        engine_.describe = describeError;
    }
    if (!engine_.account) {
        engine_.account = std::make_shared<HubAccountBox>();
    }
    // The saved preferences go into the first state, so readers see them before the hub has
    // answered anything.
    auto first = UploadQueueState::empty();
    if (engine_.preferences) {
        first.preferences = engine_.preferences->get();
    }
    state_.set(std::move(first));
}

TransfersModel::~TransfersModel() {
    events_.cancel();
    notices_.cancel();
}

// ---- lifecycle ----

Async<void> TransfersModel::start() {
    GuiThread::assertIsolated("TransfersModel");
    // Each loop locks this only after an event has arrived and lets go before waiting for the
    // next. A strong pointer here would keep the model alive for as long as the stream stays open.
    std::weak_ptr<TransfersModel> weak = weak_from_this();
    auto events = co_await engine_.hub->events();
    events_ = work_.spawn(GuiThread::executor(), [weak, events]() -> Async<void> {
        while (auto event = co_await events.next()) {
            auto model = weak.lock();
            // The flag catches an event that was already on its way when `shutdown` began, so no
            // state is applied after that.
            if (!model || model->shutDown_) {
                co_return;
            }
            switch (event->kind) {
            case TransferEvent::Kind::changed:
                model->applyState(std::move(event->state));
                break;
            case TransferEvent::Kind::batchFinished:
                model->applyState(std::move(event->state));
                // After the state: a reader of the revision finds the finished batch in it.
                model->batchRevision_.set(model->batchRevision_.get() + 1);
                break;
            case TransferEvent::Kind::reviewProgress:
                model->applyReview(std::move(event->review));
                break;
            }
        }
    });
    auto notices = co_await engine_.hub->notifications();
    notices_ = work_.spawn(GuiThread::executor(), [weak, notices]() -> Async<void> {
        while (auto notice = co_await notices.next()) {
            auto model = weak.lock();
            if (!model || model->shutDown_) {
                co_return;
            }
            model->onNotify(notice->event, notice->state);
        }
    });
}

// Only writes to the shared box, which the hub reads through the `account` option. Nothing is
// announced here; `applyAccount` is what makes the hub act on a change.
void TransfersModel::setAccount(const std::optional<SignedInUser>& user) {
    if (!user) {
        engine_.account->set(std::nullopt);
        return;
    }
    engine_.account->set(
        TransferHubAccount{user->id, UploadStorage{user->storageUsedBytes, user->storageQuotaBytes}});
}

// The queue is restored before the account is applied to it. A failure of any step reaches the
// caller, unlike in `resumeRestored` and `applyAccount`, which report it and go on.
Async<void> TransfersModel::restore() {
    co_await engine_.hub->restore();
    co_await engine_.hub->handleAuthChange();
    co_await publishHubState();
}

Async<void> TransfersModel::resumeRestored() {
    if (const auto resumed = co_await attempt(engine_.hub->resumeRestored()); !resumed.ok()) {
        reportBackgroundFailure(resumed.error(), "Unable to resume restored uploads");
    }
    // Reached after a failure too, so the GUI shows whatever the hub did manage to change.
    co_await publishHubState();
}

Async<void> TransfersModel::applyAccount() {
    if (const auto applied = co_await attempt(engine_.hub->handleAuthChange()); !applied.ok()) {
        reportBackgroundFailure(applied.error(), "Unable to apply account change");
    }
    co_await publishHubState();
}

// The box is filled before the hub is asked to take the account's storage, since the hub finds the
// new figures there.
Async<void> TransfersModel::accountRefreshed(const SignedInUser& user) {
    setAccount(user);
    if (const auto taken = co_await attempt(engine_.hub->preferAccountStorage()); !taken.ok()) {
        reportBackgroundFailure(taken.error(), "Unable to show the account's storage");
    }
    co_await publishHubState();
}

Async<void> TransfersModel::signedOut() {
    co_await engine_.hub->signOut();
    co_await publishHubState();
}

// The order matters. The flag and the cancelled loops keep late events out, the hub stops next,
// and only then are the stores flushed, so that changes it makes while stopping are still written.
// Waiting for the remaining work comes last.
Async<void> TransfersModel::shutdown() {
    shutDown_ = true;
    events_.cancel();
    events_ = {};
    notices_.cancel();
    notices_ = {};
    co_await engine_.hub->stop();
    // Written now: the debounce would outlive the process.
    if (engine_.labels) {
        co_await engine_.labels->flush();
    }
    if (engine_.unconfirmed) {
        co_await engine_.unconfirmed->flush();
    }
    if (engine_.closeVideos) {
        co_await engine_.closeVideos();
    }
    if (engine_.closePhotos) {
        co_await engine_.closePhotos();
    }
    // An add in the background and the event loops end before the model's shutdown does.
    co_await work_.shutdown();
}

// The log gets the described error beside the fixed text, while `onError` gets the original error,
// so that its receiver can still examine the type.
void TransfersModel::reportBackgroundFailure(std::exception_ptr error, const std::string& text) {
    const std::string message = engine_.describe(error, text);
    if (engine_.logger) {
        engine_.logger->warn(text, {{"event", "upload.background_failed"}, {"err", message}});
    }
    onError(error, text);
}

// Publishes a state, then raises a revision for each kind with more successes than before. Going
// from 3 finished photos to 5 raises the photo revision by one; clearing the list to 0 raises
// nothing; 2 new ones after that raise it again.
void TransfersModel::applyState(UploadQueueState state) {
    // Counted before the state is moved from, and published before the revisions rise, so a reader
    // woken by a revision finds the new items.
    const std::size_t photos = successes(state, UploadMediaKind::photo);
    const std::size_t videos = successes(state, UploadMediaKind::video);
    state_.set(std::move(state));
    // One step however many more arrived: readers only compare with the value they saw last.
    if (photoSuccesses_ < photos) {
        photoRevision_.set(photoRevision_.get() + 1);
    }
    if (videoSuccesses_ < videos) {
        videoRevision_.set(videoRevision_.get() + 1);
    }
    // Kept when they fall too (a cleared list), so that the next rise counts again.
    photoSuccesses_ = photos;
    videoSuccesses_ = videos;
}

void TransfersModel::applyReview(std::optional<UploadReviewProgress> review) {
    review_.set(std::move(review));
}

// Commands end with this read so that their result is already in the observable state when they
// return, without waiting for the event loop to deliver it.
Async<void> TransfersModel::publishHubState() {
    applyState(co_await engine_.hub->state());
}

// ---- commands ----

Async<void> TransfersModel::add(std::vector<std::string> paths) {
    // A selection over the limit is refused whole before the hub sees it; one of exactly the limit
    // passes.
    if (paths.size() > maxUploadSelection) {
        throw UploadErrorText(uploadNoteText(UploadNote{.kind = UploadNoteKind::selectionTooLarge}));
    }
    // Counts adds that are still running. The guard lowers the number when the coroutine ends in
    // any way, including an exception or cancellation, and on success only after the new state is
    // published.
    ++addsInFlight_;
    struct Done {
        std::size_t& count;
        ~Done() { --count; }
    } done{addsInFlight_};
    co_await engine_.hub->enqueue(std::move(paths));
    co_await publishHubState();
}

Async<void> TransfersModel::startUpload() {
    co_await engine_.hub->startUploads();
    co_await publishHubState();
}

Async<void> TransfersModel::pause() {
    co_await engine_.hub->pause();
    co_await publishHubState();
}

Async<void> TransfersModel::resume() {
    co_await engine_.hub->resume();
    co_await publishHubState();
}

Async<void> TransfersModel::pauseNow() {
    co_await engine_.hub->pauseNow();
    co_await publishHubState();
}

Async<void> TransfersModel::discard(std::optional<UploadMediaKind> kind) {
    co_await engine_.hub->discardReady(kind);
    co_await publishHubState();
}

Async<void> TransfersModel::checkAgain() {
    co_await engine_.hub->checkAgain();
    co_await publishHubState();
}

Async<void> TransfersModel::retryFailed() {
    co_await engine_.hub->retryFailed();
    co_await publishHubState();
}

Async<void> TransfersModel::retry(std::string id) {
    co_await engine_.hub->retry(std::move(id));
    co_await publishHubState();
}

Async<void> TransfersModel::cancel(std::string id) {
    co_await engine_.hub->cancel(std::move(id));
    co_await publishHubState();
}

Async<void> TransfersModel::remove(std::string id) {
    co_await engine_.hub->remove(std::move(id));
    co_await publishHubState();
}

Async<void> TransfersModel::reveal(std::string id) {
    co_await engine_.hub->reveal(std::move(id));
    co_await publishHubState();
}

Async<void> TransfersModel::uploadAgain(std::vector<std::string> ids) {
    // With 12000 ids this sends 5000, 5000 and 2000; the `min` keeps the last step inside the
    // list. An empty list sends nothing and only publishes. If a step throws, the earlier ones
    // have already been sent and the later ones are not.
    for (std::size_t first = 0; first < ids.size(); first += idChunk) {
        const auto end = ids.begin() + static_cast<std::ptrdiff_t>(std::min(ids.size(), first + idChunk));
        co_await engine_.hub->requeue(
            std::vector<std::string>(ids.begin() + static_cast<std::ptrdiff_t>(first), end));
    }
    co_await publishHubState();
}

Async<std::vector<UploadItem>> TransfersModel::earlierItems(std::string groupId) {
    co_return co_await engine_.hub->earlierItems(std::move(groupId));
}

// Answers the hub's count of skipped entries, so the caller can tell when not everything was
// removed.
Async<int> TransfersModel::forgetEarlier(std::string groupId) {
    const auto result = co_await engine_.hub->removeHistoryGroup(std::move(groupId));
    co_await publishHubState();
    co_return result.skipped;
}

Async<int> TransfersModel::forgetAllEarlier() {
    const auto result = co_await engine_.hub->clearHistory();
    co_await publishHubState();
    co_return result.skipped;
}

// Fills in just this one field of the update and leaves the others at their defaults.
Async<void> TransfersModel::setConcurrency(int concurrency) {
    co_await engine_.hub->setPreferences({.concurrency = concurrency});
    co_await publishHubState();
}

Async<void> TransfersModel::setAutoStart(bool on) {
    // Answering the offer either way means it was made.
    co_await engine_.hub->setPreferences({.autoStart = on, .autoStartOffered = true});
    co_await publishHubState();
}

Async<void> TransfersModel::markAutoStartOffered() {
    co_await engine_.hub->setPreferences({.autoStartOffered = true});
    co_await publishHubState();
}

// For callers that cannot await. The task belongs to `work_`, so `shutdown` waits for it; a model
// gone before the task runs makes it a no-op, and once running it holds the model until the add is
// over.
void TransfersModel::addInBackground(std::vector<std::string> paths) {
    work_.spawn(GuiThread::executor(), [weak = weak_from_this(), paths = std::move(paths)]() -> Async<void> {
        auto model = weak.lock();
        if (!model) {
            co_return;
        }
        // `attempt` turns an exception into a value, which is null after success. Cancellation is
        // dropped silently, since it is no failure to show the user.
        std::exception_ptr failure = (co_await attempt(model->add(paths))).error();
        if (failure && !isCancellation(failure)) {
            model->reportBackgroundFailure(failure, "Couldn’t add these files");
        }
    });
}

Async<std::optional<std::string>> TransfersModel::localPath(std::string id) {
    co_return co_await engine_.hub->localPath(std::move(id));
}

// ---- wiring ----

void TransfersModel::fillHubOptions(TransferHubOptions& options, std::shared_ptr<HubAccountBox> account,
                                    std::shared_ptr<FailureRelay> relay, std::function<bool()> isOnline) {
    // Reads the box at each call, so a later `setAccount` takes effect without filling the options
    // again.
    options.account = [account = std::move(account)] { return account->value(); };
    options.words = uploadWording();
    options.reportError = [relay = std::move(relay)](std::exception_ptr error, const std::string& text) {
        relay->relay(std::move(error), text);
    };
    // An empty function leaves the option as it was, so a default set there is not overwritten.
    if (isOnline) {
        options.isOnline = std::move(isOnline);
    }
    options.showItemInFolder = [](const std::string& path) {
        // Posted to the GUI thread, so the hub may call this from another one. The path is copied
        // into the task because the reference may be gone by the time it runs, and the result is
        // ignored.
        GuiThread::executor().post([path] { (void)Desktop::showInFileManager({path}); });
    };
}

// The cards are looked up at each call. New cards join the end of the list, so with A and then B
// mounted the answer is B's folder, and A's again once B is unmounted.
std::function<std::optional<std::string>()> TransfersModel::lastCard(std::weak_ptr<const MemoryCards> cards) {
    return [cards = std::move(cards)]() -> std::optional<std::string> {
        auto alive = cards.lock();
        if (!alive || alive->cards().empty()) {
            return std::nullopt;
        }
        return alive->cards().back().url;
    };
}

std::function<void(std::exception_ptr, std::string)>
TransfersModel::failureHandler(const std::weak_ptr<TransfersModel>& model) {
    // Holds the model weakly, so a handler stored elsewhere neither keeps it alive nor fails after
    // it is gone; a failure arriving then is dropped.
    return [model](std::exception_ptr error, std::string text) {
        if (auto alive = model.lock()) {
            alive->reportBackgroundFailure(std::move(error), text);
        }
    };
}

} // namespace korvane
