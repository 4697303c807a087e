#pragma once

#include "Concurrency/Task.h"
#include "KorvaneTransfer/hub/HubConditions.h"
#include "KorvaneTransfer/hub/HubHalfStarts.h"
#include "KorvaneTransfer/hub/HubReconnection.h"
#include "KorvaneTransfer/hub/HubStartGuard.h"
#include "KorvaneTransfer/hub/OperationChain.h"
#include "KorvaneTransfer/hub/TransferHalves.h"
#include "KorvaneTransfer/model/UploadInterruption.h"
#include "KorvaneTransfer/model/UploadNote.h"
#include "KorvaneTransfer/model/UploadQueueState.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace korvane {

// How the session starts, pauses and stops. A start waits for the adds before it, is refused
// while a block stands, forgets the last stop and the user's pause and starts each half that has
// files; a resume resumes the halves that were paused or cut off and starts what is ready after;
// a pause pauses the halves that are sending; a failure of a start stops the queue when it is one
// the stop rules know, pausing the video half, and is passed on otherwise. Touched only on the
// owner's executor.
class HubStartSequence {
public:
    struct Context {
        std::shared_ptr<TransferPhotoHalf> photos;
        std::shared_ptr<TransferVideoHalf> videos;
        HubConditions* conditions = nullptr;
        std::optional<UploadInterruption>* interruption = nullptr;
        OperationChain* chain = nullptr;
        HubHalfStarts* halfStarts = nullptr;
        HubStartGuard* startGuard = nullptr;
        // The hub's wording (`TransferHubOptions::words`): refusals of a start, and the text of a
        // stop whose failure says nothing.
        UploadWording words;
    };

    // What it asks of its owner.
    class Owner {
    public:
        // The owner, held by each operation on a half while it runs.
        virtual std::shared_ptr<void> holder() = 0;
        virtual UploadQueueState mergedState() = 0;
        // The halves as the mirror holds them now, with whether each is the session's.
        virtual HubReconnection::Session reconnectionHalves() const = 0;
        // Whether the half's current batch is the session's.
        virtual bool inSession(const UploadQueueState& state) const = 0;
        // Lets the end of the session's batch be announced again.
        virtual void armSession() = 0;
        // The connection watch readied for a start (the network's own, or the user's) ...
        virtual void prepareConnection(bool automatic) = 0;
        // ... or no longer polling for the network's return.
        virtual void stopPolling() = 0;
        // Asks for the merged state to be published.
        virtual void changed() = 0;

    protected:
        ~Owner() = default;
    };
    // What a resume does with one half of the session.
    enum class OnResume { leave, start, resumeThenStart };

    HubStartSequence(Context context, Owner& owner);

    // Starts the session's halves (`resume`: resumes them); outside the chain (`inChain` false)
    // once the adds asked for before have ended. `automatic` when the network's return asks.
    Async<void> start(bool resume, bool inChain, bool automatic);
    // Resumes the photo half unless it is paused, the user paused, or it is sending already.
    Async<void> resumePhotoHalf();
    // The user's pause.
    Async<void> pause();
    // A failure of a start that is not the photo half's refusal: a stop the rules know, or
    // passed on.
    Async<void> handleFailure(std::exception_ptr error);
    // The block that refuses a start now: one that stands while files are ready.
    std::optional<UploadBlock> refusingBlock();
    // Refuses, with the block's words, a start while a block stands and files wait.
    void refuseWhileBlocked();
    // Forgets the last stop, and with it the wait for the network.
    void cancelPendingStart();

    static OnResume onResume(const UploadQueueState& half);
    static bool resumesPhoto(const UploadQueueState& photo, bool pausedByUser);
    // The stop a failure calls for: the reason the stop rules find in it, with its first
    // message; none when they know it not.
    std::optional<UploadStop> stopFor(const std::exception_ptr& error) const;

private:
    using HalfOperation = HubHalfStarts::HalfOperation;

    Async<void> afterStart(bool resume, bool automatic);
    Async<void> ensureStartable();
    Async<void> startHalves(bool automatic);
    void prepareStart(bool automatic);
    HalfOperation startOf(UploadMediaKind kind);

    Context context_;
    Owner& owner_;
};

} // namespace korvane
