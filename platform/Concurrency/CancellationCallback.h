#pragma once

#include "Concurrency/Task.h"

#include <functional>
#include <memory>
#include <stop_token>

namespace korvane {

// Runs a callable when a task is cancelled: the hook through which other layers (curl transfers,
// foreign callbacks) turn cancellation into their own abort. The callable runs on the thread that
// cancels (or at once, here, when the task is already cancelled), so it must only post or flip
// thread-safe state. Destroying the registration removes it, and waits for a callable already
// running on another thread.
//
//     CancellationCallback abort(currentTask(), [transfer] { transfer->abortFromAnyThread(); });
class CancellationCallback {
public:
    CancellationCallback() = default;
    CancellationCallback(const TaskHandle& task, std::function<void()> onCancel)
        : CancellationCallback(task.stopToken(), std::move(onCancel)) {}
    CancellationCallback(std::stop_token token, std::function<void()> onCancel)
        : callback_(std::make_unique<std::stop_callback<std::function<void()>>>(std::move(token),
                                                                                std::move(onCancel))) {}

private:
    std::unique_ptr<std::stop_callback<std::function<void()>>> callback_;
};

} // namespace korvane
