#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Channel.h"
#include "Concurrency/Executor.h"
#include "Concurrency/Locked.h"
#include "Concurrency/Task.h"
#include "Concurrency/TaskScope.h"
#include "KorvaneTransfer/model/UploadFailureCause.h"
#include "KorvaneTransfer/video/VideoTransferHooks.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace korvane {

// The one video the queue uploads at a time: the transfer's task, its reports, whether it has
// sent every byte, and why it was cut off. The slot owns the transfer and the reader of its
// reports: its shutdown cancels both and waits for them to end, and a transfer started after that
// ends cancelled without being run, so no upload outlives the queue. Touched only on its owner's
// strand.
class VideoUploadSlot {
public:
    enum class AbortReason { cancel, interrupt };
    using Event = std::variant<UploadItemStage, double>; // a stage, or the fraction sent
    using EventHandler = std::function<void(const Event&)>;
    using Transfer = std::function<Async<std::int64_t>(VideoTransferHooks)>;

    // The reports are handed over on `strand`, the owner's; the transfers run on `base`. Both
    // must outlive the slot.
    VideoUploadSlot(Executor& strand, Executor& base)
        : strand_(strand)
        , base_(base) {}

    // Starts `transfer` as the active upload of task `id`. The stage and progress hooks it is
    // given may be called from any thread: their events reach `onEvent` on the strand in the
    // order they were put. Its session check and pinned account are those of `session`.
    Task<std::int64_t> start(std::string id, Transfer transfer, EventHandler onEvent,
                             VideoTransferHooks session);
    // Once the transfer has ended: waits until every event it put has been handed over.
    Async<void> drain();
    // Lets go of the ended upload and of why it was cut off.
    void finish();

    bool isBusy() const noexcept { return active_.has_value(); }
    bool holds(const std::string& id) const noexcept { return active_ && active_->id == id; }
    // Whether the transfer has reported that every byte is sent.
    bool isFinalizing() const;

    // Cancels the active upload for `reason`; false when there is none.
    bool abort(AbortReason reason);
    std::optional<AbortReason> abortReason() const noexcept { return abortReason_; }
    void clearAbortReason() noexcept { abortReason_.reset(); }
    // The row text of an upload cut off by an interruption, and the cause it tells of when the one
    // who interrupted it knew it.
    const std::string& interruptMessage() const noexcept { return interruptMessage_; }
    std::optional<UploadFailureCause> interruptCause() const noexcept { return interruptCause_; }
    void setInterruptMessage(std::string message, std::optional<UploadFailureCause> cause = std::nullopt) {
        interruptMessage_ = std::move(message);
        interruptCause_ = cause;
    }

    // The owner's take-down: cancels the transfer and the reader and waits until they have ended.
    Async<void> shutdown();

private:
    struct ActiveUpload {
        std::string id;
        Task<std::int64_t> work;
        Channel<Event> events;
        Task<void> reader;
        std::shared_ptr<Locked<bool>> finalizing;
    };

    Executor& strand_;
    Executor& base_;
    std::optional<ActiveUpload> active_;
    std::optional<AbortReason> abortReason_;
    std::string interruptMessage_; // set by the owner before anything is interrupted
    std::optional<UploadFailureCause> interruptCause_;
    TaskScope work_;
};

} // namespace korvane
