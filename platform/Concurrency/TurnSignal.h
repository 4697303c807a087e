#pragma once

#include "Concurrency/Continuation.h"

#include <mutex>
#include <vector>

namespace korvane {

// A one-shot gate: `wait` suspends until `open` is called, and returns at once afterwards. The
// signal opens once and stays open; every waiter suspended before is resumed, in the order it
// came, outside the lock.
class TurnSignal {
public:
    Async<void> wait() {
        co_await withContinuation<void>([this](Continuation<void> continuation) {
            {
                std::lock_guard guard(lock_);
                if (!open_) {
                    waiters_.push_back(std::move(continuation));
                    return;
                }
            }
            continuation.resume();
        });
    }
    void open() {
        std::vector<Continuation<void>> taken;
        {
            std::lock_guard guard(lock_);
            open_ = true;
            taken.swap(waiters_);
        }
        for (auto& waiter : taken) {
            waiter.resume();
        }
    }
    bool isOpen() const {
        std::lock_guard guard(lock_);
        return open_;
    }

private:
    mutable std::mutex lock_;
    bool open_ = false;
    std::vector<Continuation<void>> waiters_;
};

} // namespace korvane
