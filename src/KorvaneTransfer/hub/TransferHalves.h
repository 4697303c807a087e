#pragma once

#include "Concurrency/Async.h"
#include "KorvaneTransfer/model/UploadFailureCause.h"
#include "KorvaneTransfer/model/UploadNote.h"
#include "KorvaneTransfer/model/UploadQueueState.h"
#include "KorvaneTransfer/model/UploadReviewProgress.h"
#include "KorvaneTransfer/model/UploadStorage.h"

#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace korvane {

// What a half hands its preflight handler after asking the service about a batch.
struct VideoPreflightResult {
    std::optional<UploadStorage> storage;
    bool duplicateCheckUnavailable = false;

    bool operator==(const VideoPreflightResult&) const = default;
};

// How many of the asked items a removal dropped and how many it had to leave in place.
struct UploadRemoveCounts {
    int removed = 0;
    int skipped = 0;

    bool operator==(const UploadRemoveCounts&) const = default;
};

// Callbacks a half calls from its own executor, possibly while the hub runs elsewhere: each must
// be safe to call from any thread.
//
// A listener of a half's state: told the state as a reference valid while the call runs, or, by a
// half that holds its state shared and never changes it, as shared ownership. A listener that
// keeps the state (`shared`) then takes it without a copy, where a large batch's whole list was
// copied for every change; told a reference, it keeps a copy of it. One made from a plain
// function is told a reference either way.
class UploadQueueListener {
public:
    using Plain = std::function<void(const UploadQueueState&)>;
    using Keeping = std::function<void(std::shared_ptr<const UploadQueueState>)>;

    UploadQueueListener() = default;
    template <class F>
        requires(!std::same_as<std::remove_cvref_t<F>, UploadQueueListener> &&
                 std::is_invocable_v<F&, const UploadQueueState&>)
    UploadQueueListener(F plain)
        : plain_(std::move(plain)) {}
    static UploadQueueListener shared(Keeping keep) {
        UploadQueueListener listener;
        listener.keep_ = std::move(keep);
        return listener;
    }

    void operator()(const UploadQueueState& state) const {
        if (keep_) {
            keep_(std::make_shared<const UploadQueueState>(state));
        } else if (plain_) {
            plain_(state);
        }
    }
    void operator()(const std::shared_ptr<const UploadQueueState>& state) const {
        if (keep_) {
            keep_(state);
        } else if (plain_) {
            plain_(*state);
        }
    }
    explicit operator bool() const { return plain_ || keep_; }

private:
    Plain plain_;
    Keeping keep_;
};
using UploadReviewProgressHandler = std::function<void(const std::optional<UploadReviewProgress>&)>;
using UploadPreflightHandler = std::function<void(const VideoPreflightResult&)>;

// The photo half of the transfer hub, as the hub sees it. Every operation runs on the half's own
// executor and returns to the caller's; failures are thrown. An empty handler passed to
// `onReviewProgress` or `onPreflight` removes the one set before.
class TransferPhotoHalf {
public:
    virtual ~TransferPhotoHalf() = default;

    // The listener is called at once with the current state and after every change; the answer
    // is the listener's id for `removeListener`.
    virtual Async<std::string> addListener(UploadQueueListener listener) = 0;
    virtual Async<void> removeListener(std::string id) = 0;
    virtual Async<void> onReviewProgress(UploadReviewProgressHandler handler) = 0;
    virtual Async<void> onPreflight(UploadPreflightHandler handler) = 0;
    virtual Async<UploadQueueState> state() = 0;
    virtual Async<std::optional<std::string>> localPath(std::string id) = 0;
    virtual Async<std::map<std::string, std::string>> localPaths(std::vector<std::string> ids) = 0;
    // `replacing` names earlier entries of the same files that the add takes the place of: during
    // the review they hold no place in the queue, and each goes once its file is queued again. One
    // whose file the review does not queue again (the ledger or the service already has it) stays.
    // A batch the add begins takes `newBatchId` when given, unless a batch of the half's queue
    // ever had it.
    virtual Async<UploadQueueState> prepare(std::vector<std::string> paths,
                                            std::vector<std::string> replacing,
                                            std::optional<std::string> newBatchId) = 0;
    // The review of an add that its batch's start will follow begins next: once the half's own
    // checks leave files to send, it may set up the connection that start will need while the
    // service is asked about them. Never fails and shows nothing; what no start took up is let go
    // by `releaseAhead`.
    virtual Async<void> connectAhead() = 0;
    // The add is in and its start, if any, has begun: a connection begun ahead that no batch took
    // up is let go.
    virtual Async<void> releaseAhead() = 0;
    virtual Async<UploadQueueState> start() = 0;
    virtual Async<UploadQueueState> pause() = 0;
    virtual Async<UploadQueueState> resume() = 0;
    virtual Async<UploadQueueState> cancel(std::string id) = 0;
    virtual Async<UploadQueueState> retry(std::string id) = 0;
    virtual Async<UploadQueueState> retryFailed() = 0;
    virtual Async<UploadQueueState> remove(std::string id) = 0;
    // `beforeChunk`, when set, is awaited before each chunk of ids is dropped. Never fails.
    virtual Async<UploadRemoveCounts> removeMany(std::vector<std::string> ids,
                                                 std::function<Async<void>()> beforeChunk) = 0;
    // True while the half's own review blocks a start.
    virtual Async<bool> refusesStart() = 0;
    virtual Async<UploadQueueState> recheckBatch() = 0;
    // Answers the number of parallel uploads now in force.
    virtual Async<int> setConcurrency(int wanted) = 0;
    // Whether a concurrency change reaches uploads already running.
    virtual bool canSetConcurrencyLive() const = 0;
    virtual Async<void> handleAuthChange() = 0;
    virtual Async<UploadQueueState> resumeRestored() = 0;
    virtual Async<void> signOut() = 0;
    virtual Async<UploadQueueState> clearFailed() = 0;
    virtual Async<UploadQueueState> clearFinished() = 0;
};

// The video half of the transfer hub, as the hub sees it; the same rules as the photo half's.
class TransferVideoHalf {
public:
    virtual ~TransferVideoHalf() = default;

    virtual Async<std::string> subscribe(UploadQueueListener listener) = 0;
    virtual Async<void> unsubscribe(std::string id) = 0;
    virtual Async<void> onReviewProgress(UploadReviewProgressHandler handler) = 0;
    virtual Async<void> onPreflight(UploadPreflightHandler handler) = 0;
    virtual Async<UploadQueueState> state() = 0;
    virtual Async<std::optional<std::string>> localPath(std::string id) = 0;
    virtual Async<std::map<std::string, std::string>> localPaths(std::vector<std::string> ids) = 0;
    // `reservedBytes`, when set, answers bytes to count as already taken from the storage left.
    virtual Async<void> prepare(std::vector<std::string> paths,
                                std::function<Async<std::int64_t>()> reservedBytes) = 0;
    virtual Async<void> start() = 0;
    virtual Async<void> pause() = 0;
    virtual Async<void> resume() = 0;
    virtual Async<void> cancel(std::string id) = 0;
    // With `hold`, a queue that has work and is not paused pauses instead of starting the item.
    virtual Async<void> retry(std::string id, bool hold) = 0;
    virtual Async<void> retryFailed() = 0;
    virtual Async<void> remove(std::string id) = 0;
    virtual Async<UploadRemoveCounts> removeMany(std::vector<std::string> ids) = 0;
    // Aborts the upload in flight, leaving it with the words of `note` and its failure `cause`;
    // answers whether one was in flight.
    virtual Async<bool> abortActive(UploadNote note, UploadFailureCause cause) = 0;
    virtual Async<void> checkStorage() = 0;
    // Loads the stored queue at launch, marking uploads the last quit cut off as interrupted.
    virtual Async<UploadQueueState> restore() = 0;
    // How many uploads `restore` marked interrupted.
    virtual Async<int> restoredInterrupted() = 0;
    virtual Async<void> handleAccountChange() = 0;
    virtual Async<void> signOut() = 0;
    virtual Async<void> clearFailed() = 0;
    virtual Async<void> clearFinished() = 0;
};

} // namespace korvane
