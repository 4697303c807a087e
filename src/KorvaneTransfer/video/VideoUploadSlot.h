#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Executor.h"
#include "Concurrency/Task.h"
#include "Concurrency/TaskScope.h"
#include "KorvaneTransfer/dependencies/Locked.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace korvane {

// The one video the queue uploads at a time: the transfer's task, whether it has sent every byte,
// and why it was cut off. The slot owns the transfer: its shutdown cancels the one running and
// waits for it to end, and a transfer started after that ends cancelled without being run, so no
// upload outlives the queue. Touched only on its owner's strand.
class VideoUploadSlot {
public:
    enum class AbortReason { cancel, interrupt };
    using Work = std::function<Async<std::int64_t>()>;

    // The transfers run on `executor`, which must outlive the slot.
    explicit VideoUploadSlot(Executor& executor)
        : executor_(executor) {}

    // Starts `work` as the active upload of task `id`. `finalizing` is set by the transfer once
    // every byte is sent.
    Task<std::int64_t> start(std::string id, std::shared_ptr<Locked<bool>> finalizing, Work work);
    // Lets go of the ended upload and of why it was cut off.
    void finish();

    bool isBusy() const noexcept { return active_.has_value(); }
    bool holds(const std::string& id) const noexcept { return active_ && active_->id == id; }
    bool isFinalizing() const;

    // Cancels the active upload for `reason`; false when there is none.
    bool abort(AbortReason reason);
    std::optional<AbortReason> abortReason() const noexcept { return abortReason_; }
    void clearAbortReason() noexcept { abortReason_.reset(); }
    // The row text of an upload cut off by an interruption.
    const std::string& interruptMessage() const noexcept { return interruptMessage_; }
    void setInterruptMessage(std::string message) { interruptMessage_ = std::move(message); }

    // The owner's take-down: cancels the transfer and waits until it has ended.
    Async<void> shutdown();

private:
    struct ActiveUpload {
        std::string id;
        Task<std::int64_t> work;
        std::shared_ptr<Locked<bool>> finalizing;
    };

    Executor& executor_;
    std::optional<ActiveUpload> active_;
    std::optional<AbortReason> abortReason_;
    std::string interruptMessage_ = "Upload interrupted.";
    TaskScope work_;
};

} // namespace korvane
