#pragma once

#include "Concurrency/Async.h"
#include "KorvaneHome/logging/KorvaneLogger.h"
#include "KorvaneHome/upload/StoredUploadTask.h"
#include "KorvaneHome/upload/UploadPhase.h"
#include "KorvaneTransfer/errors/UploadFailure.h"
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
    // What the run asks of its owner.
    class Owner {
    public:
        virtual bool inBatch(const StoredUploadTask& task) const = 0;
        // Whether any transfer is under way.
        virtual bool sending() const = 0;
        // The failure that refuses a start while the review blocks the batch; none otherwise.
        virtual std::optional<UploadFailure> startRefusal() const = 0;
        // Connects unless connected.
        virtual Async<void> connect() = 0;
        // Keeps the words of a failed start as the batch's message and answers them.
        virtual std::string startFailed(const std::exception_ptr& failure) = 0;
        virtual void clearMessage() = 0;
        // Tells the listeners and schedules a save.
        virtual void changed() = 0;
        virtual void fillSlots() = 0;
        virtual void finishBatch() = 0;
        virtual UploadQueueState snapshot() const = 0;
        // For the log: the current batch and the transfers allowed at once.
        virtual std::optional<std::string> batchId() const = 0;
        virtual int concurrency() const = 0;

    protected:
        ~Owner() = default;
    };

    PhotoRunControl(PhotoTaskQueue& tasks, Owner& owner, std::shared_ptr<KorvaneLogger> logger)
        : tasks_(tasks)
        , owner_(owner)
        , logger_(std::move(logger)) {}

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
    std::function<bool(const StoredUploadTask&)> inBatch() const;

    PhotoTaskQueue& tasks_;
    Owner& owner_;
    const std::shared_ptr<KorvaneLogger> logger_;
    UploadPhase phase_ = UploadPhase::idle;
    bool paused_ = false;
};

} // namespace korvane
