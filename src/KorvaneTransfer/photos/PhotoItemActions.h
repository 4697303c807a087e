#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Executor.h"
#include "KorvaneHome/upload/StoredUploadTask.h"
#include "KorvaneTransfer/errors/UploadFailureCauses.h"
#include "KorvaneTransfer/hub/TransferHalves.h"
#include "KorvaneTransfer/model/UploadNote.h"
#include "KorvaneTransfer/model/UploadQueueState.h"
#include "KorvaneTransfer/photos/PhotoAddSequence.h"
#include "KorvaneTransfer/photos/PhotoRunControl.h"
#include "KorvaneTransfer/photos/PhotoTaskQueue.h"
#include "KorvaneTransfer/photos/PhotoTransferSlots.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// The user's commands on the photo queue, carried out: cancel a photo, send one or the batch's
// failed ones again (an older photo only once the current batch has nothing left to send), remove
// one or a group (in chunks, with other work on the strand between them), review the batch again,
// and clear the account's failed or finished photos. Each answers the state after it, or the
// counts of a removal.
//
// Part of its owner, an actor: touched only on the owner's strand, and its state re-checked after
// every wait.
class PhotoItemActions {
public:
    // The parts of its owner it works on.
    struct Parts {
        PhotoTaskQueue& tasks;
        PhotoTransferSlots& transfers;
        PhotoRunControl& run;
        PhotoAddSequence& adds;
        UploadFailureCauses& failureCauses;
        // The owner's strand, yielded to between the chunks of a removal.
        Executor& strand;
        // The photo dependencies' wording, for its refusals and a file found unavailable.
        const UploadWording& words;
    };

    // What it asks of its owner.
    class Owner {
    public:
        virtual std::optional<std::string> accountId() const = 0;
        virtual std::optional<std::string> batchId() const = 0;
        // Makes the batch current; none: no batch is.
        virtual void setBatchId(std::optional<std::string> id) = 0;
        virtual bool inBatch(const StoredUploadTask& task) const = 0;
        virtual std::vector<std::reference_wrapper<const StoredUploadTask>> accountTasks() const = 0;
        virtual std::string now() const = 0;
        virtual UploadQueueState snapshot() const = 0;
        // Tells the listeners and schedules a save.
        virtual void changed() = 0;
        virtual void clearMessage() = 0;
        // Entries of the account left the queue.
        virtual void entriesRemoved() = 0;

    protected:
        ~Owner() = default;
    };

    PhotoItemActions(Parts parts, Owner& owner)
        : parts_(std::move(parts))
        , owner_(owner) {}

    UploadQueueState cancel(const std::string& id);
    Async<UploadQueueState> retry(std::string id);
    Async<UploadQueueState> retryFailed();
    UploadQueueState remove(const std::string& id);
    // `beforeChunk`, when given, runs before the first chunk and after each yield between two.
    Async<UploadRemoveCounts> removeMany(std::vector<std::string> ids,
                                         std::function<Async<void>()> beforeChunk);
    // Reviews the batch again while it has photos still to send.
    Async<UploadQueueState> recheckBatch();
    UploadQueueState clearFailed();
    UploadQueueState clearFinished();

private:
    // After a removal: the batch ends with its last task.
    UploadQueueState tidyUp();
    StoredUploadTask* task(const std::string& id) { return parts_.tasks.find(id); }

    Parts parts_;
    Owner& owner_;
};

} // namespace korvane
