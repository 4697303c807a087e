#pragma once

#include "Concurrency/TaskCore.h"

#include <atomic>
#include <coroutine>

namespace korvane::detail {

// Resumes a suspended coroutine exactly once, and not before the suspending side has finished
// setting itself up (a cancellation may arrive on another thread while it still does).
class ResumeGate {
public:
    void setupDone(TaskCore& core, std::coroutine_handle<> h) {
        // Called by the suspending side once it no longer touches its awaiter.
        if (state_.fetch_or(1, std::memory_order_acq_rel) & 2) {
            core.resume(h);
        }
    }
    void requestResume(TaskCore& core, std::coroutine_handle<> h) {
        if (state_.fetch_or(2, std::memory_order_acq_rel) & 1) {
            core.resume(h);
        }
    }

private:
    std::atomic<int> state_{0};
};

} // namespace korvane::detail
