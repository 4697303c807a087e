#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Clock.h"
#include "Concurrency/Task.h"
#include "KorvaneHome/upload/StoredUploadTask.h"
#include "KorvaneTransfer/errors/UploadFailureCauses.h"
#include "KorvaneTransfer/model/UploadNote.h"
#include "KorvaneTransfer/photos/PhotoAcknowledgements.h"
#include "KorvaneTransfer/photos/PhotoConnection.h"
#include "KorvaneTransfer/photos/PhotoQueueView.h"
#include "KorvaneTransfer/photos/PhotoRunControl.h"
#include "KorvaneTransfer/photos/PhotoTaskQueue.h"
#include "KorvaneTransfer/photos/PhotoTransferSlots.h"
#include "KorvaneTransfer/photos/PhotoUploadLease.h"
#include "KorvaneTransfer/progress/TransferRateTracker.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace korvane {

// The sending of a running batch: queued photos started while slots are free, each over the one
// connection under the upload lease, and the next one taken up by the task of a transfer that
// ended. A transfer that drops with the connection reconnects twice, after 250 ms and 1 s; one
// whose channel alone broke goes again as often on another channel of the connection, which is
// kept for the files still on their way on the others. One that fails otherwise, or is stopped,
// is marked so. A landed photo is handed to the
// acknowledgements; its progress and its hand-over (only the host's answers are awaited, and its
// slot may carry the next photo) come from the transport's threads and are taken up on the strand.
//
// Part of its owner, an actor: touched only on the owner's strand, and its state re-checked after
// every wait.
class PhotoSending {
public:
    // The parts of its owner it works on.
    struct Parts {
        PhotoTaskQueue& tasks;
        PhotoTransferSlots& transfers;
        PhotoConnection& connection;
        PhotoUploadLease& lease;
        PhotoRunControl& run;
        PhotoAcknowledgements& acks;
        TransferRateTracker& rate;
        UploadFailureCauses& failureCauses;
        // Waits between reconnects; returns early and quietly when the caller is cancelled.
        std::function<Async<void>(Clock::Duration)> sleep;
        // The photo dependencies' wording, for the rows of dropped, stopped and failed transfers.
        const UploadWording& words;
    };

    // What it asks of its owner.
    class Owner {
    public:
        virtual bool inBatch(const StoredUploadTask& task) const = 0;
        // The queue as a snapshot shows it, brought up to date.
        virtual const PhotoQueueView& view() const = 0;
        // Whether the owner has closed: nothing begins any more.
        virtual bool isClosed() const = 0;
        virtual std::string now() const = 0;
        virtual void publishSnapshot() = 0;
        // Tells the listeners soon, once for every change until then.
        virtual void publishSoon() = 0;
        virtual void scheduleSave() = 0;
        virtual void finishBatch() = 0;
        // The upload lease went to another process.
        virtual void leaseLost() = 0;
        // A task of the owner's strand that sends `id`, then each photo `transferEnded` answers.
        virtual Task<void> carryTransfers(std::string id) = 0;
        // What runs a step on the owner's strand, unless the owner is gone by then; callable from
        // any thread.
        virtual std::function<void(std::function<void()>)> strandPoster() = 0;

    protected:
        ~Owner() = default;
    };

    PhotoSending(Parts parts, Owner& owner)
        : parts_(std::move(parts))
        , owner_(owner) {}

    // Starts queued photos of the batch while slots are free, unless closed or paused.
    void fillSlots();
    // Sends one photo, reconnecting after a dropped connection.
    Async<void> transfer(std::string id);
    // After a transfer: the next task to start, or the batch's end. Answers the photo the ended
    // transfer's task goes on with.
    std::optional<std::string> transferEnded(const std::string& id);

private:
    // What one try at sending a photo came to.
    struct Sent {
        std::exception_ptr failure;
        // The connection's transport it went over, and whether the upload itself began on it.
        std::shared_ptr<UploadTransport> used;
        bool fromUpload = false;
        // The upload lease went to another process: the photo is queued again and nothing more
        // is sent.
        bool leaseLost = false;
    };
    // How a failed try reads: stopped (by the user or the close), or the host's fault; `sibling`
    // when it is one of the files on another channel of a connection let go of for such a fault.
    struct Fault {
        bool stopped = false;
        bool server = false;
        bool sibling = false;
        // A sibling's words: those of the server's fault that let its connection go, so that its
        // text tells the cause it is recorded with wherever the text alone is read back.
        std::string serverWords;
    };
    // A try: the connection, then the upload.
    Async<Sent> sendOnce(const std::string& id);
    void landed(const std::string& id);
    Fault faultOf(const std::string& id, const Sent& sent);
    // The photo marked as waiting for the connection or the host, the connection let go of when
    // the fault was more than one channel's, and the wait before the next try.
    Async<void> awaitReconnect(const std::string& id, const Sent& sent, bool server, int reconnects);
    // The photo marked stopped, cut off or failed, once no try is left.
    void markEnded(const std::string& id, const std::exception_ptr& failure, const Fault& fault);
    // A failed try's words for its row.
    std::string failureText(const std::exception_ptr& failure) const;
    // Starts queued tasks of the batch while slots are free, by the view as it is; `carrier`, the
    // task of a transfer that just ended, carries the first of them rather than a new task.
    // Answers the one it carries.
    std::optional<std::string> startTransfers(const PhotoQueueView& view, const Task<void>* carrier);
    // A transfer's photo is on its way whole; its slot may carry the next one.
    void handedOver(const std::string& id, int attempt);
    void progressTick(const std::string& id, int attempt, std::int64_t sent, std::int64_t size);
    StoredUploadTask* task(const std::string& id) { return parts_.tasks.find(id); }

    Parts parts_;
    Owner& owner_;
    // The connection a server fault was last met on: it is let go of for that, and the files on
    // its other channels fail as it closes, for the same fault.
    std::weak_ptr<UploadTransport> faulted_;
    // The words of that fault, for the files that fail with it.
    std::string faultedWords_;
};

} // namespace korvane
