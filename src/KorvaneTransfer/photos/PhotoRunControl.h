#pragma once

#include "Concurrency/Async.h"
#include "KorvaneHome/logging/KorvaneLogger.h"
#include "KorvaneHome/upload/StoredUploadTask.h"
#include "KorvaneHome/upload/UploadPhase.h"
#include "KorvaneTransfer/model/UploadQueueState.h"
#include "KorvaneTransfer/photos/PhotoTaskQueue.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace korvane {

// Whether the photo half is paused and the phase of its batch, with the rules of a start, a pause
// and a resume. A start is refused while the review blocks the batch; it queues the batch's ready
// photos, finishes a batch with nothing left to send, and otherwise connects before it fills the
// slots; a connect that fails leaves the batch paused with the failure's words. A pause lets the
// transfers under way end (the batch is pausing until they have). A resume queues the interrupted
// photos again and starts when any photo is queued; it finishes the batch otherwise.
//
// Part of its owner, an actor: touched only on the owner's strand.
class PhotoRunControl {
public:
    // What the run needs of its owner.
    struct Owner {
        PhotoTaskQueue& tasks;
        std::function<bool(const StoredUploadTask&)> inBatch;
        // Whether any transfer is under way.
        std::function<bool()> sending;
        // The words that refuse a start while the review blocks the batch; none otherwise.
        std::function<std::optional<std::string>()> refusal;
        // Connects unless connected.
        std::function<Async<void>()> connect;
        // Keeps the words of a failed start as the batch's message and answers them.
        std::function<std::string(const std::exception_ptr&)> startFailed;
        std::function<void()> clearMessage;
        // Tells the listeners and schedules a save.
        std::function<void()> changed;
        std::function<void()> fillSlots;
        std::function<void()> finishBatch;
        std::function<UploadQueueState()> snapshot;
        // For the log: the current batch and the transfers allowed at once.
        std::function<std::optional<std::string>()> batchId;
        std::function<int()> concurrency;
        std::shared_ptr<KorvaneLogger> logger;
    };

    explicit PhotoRunControl(Owner owner)
        : owner_(std::move(owner)) {}

    UploadPhase phase() const { return phase_; }
    bool paused() const { return paused_; }
    // Whether the batch is under way: connecting, sending or letting its transfers end.
    bool active() const;
    void setPhase(UploadPhase phase) { phase_ = phase; }
    void setPaused(bool paused) { paused_ = paused; }

    Async<UploadQueueState> start();
    UploadQueueState pause();
    Async<UploadQueueState> resume();
    // Whether the run is paused, so that nothing new is sent; once no transfer is under way any
    // more, the batch is paused.
    bool holdWhilePaused();

    // Queues the batch's ready photos; answers how many are queued or being sent.
    static int queueForStart(PhotoTaskQueue& tasks,
                             const std::function<bool(const StoredUploadTask&)>& inBatch);
    // Queues the batch's interrupted photos again; answers whether any photo is queued.
    static bool queueInterrupted(PhotoTaskQueue& tasks,
                                 const std::function<bool(const StoredUploadTask&)>& inBatch);

private:
    Owner owner_;
    UploadPhase phase_ = UploadPhase::idle;
    bool paused_ = false;
};

} // namespace korvane
