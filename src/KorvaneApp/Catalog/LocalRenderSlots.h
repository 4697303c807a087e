#pragma once

#include "Concurrency/Actor.h"
#include "Concurrency/Continuation.h"

#include <deque>
#include <memory>

namespace korvane {

// A counting semaphore with first-come, first-served waiting: a released slot passes straight
// to the oldest waiter. Bounds how many previews are decoded at once.
class LocalRenderSlots : public Actor, public std::enable_shared_from_this<LocalRenderSlots> {
public:
    explicit LocalRenderSlots(int slots, Executor& base = ThreadPool::shared())
        : Actor(base)
        , available_(slots) {}

    // 2 up to 3 processors, half of them from 4 to 11, 6 from 12.
    static int slotsFor(int processors) {
        if (processors <= 3) {
            return 2;
        }
        if (processors <= 11) {
            return processors / 2;
        }
        return 6;
    }

    Async<void> acquire();
    Async<void> release();
    // Free slots and waiting callers, as the actor sees them now.
    Async<std::pair<int, int>> counts();

private:
    int available_;
    std::deque<Continuation<void>> waiters_;
};

} // namespace korvane
