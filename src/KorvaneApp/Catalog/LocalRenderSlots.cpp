/*
 * Hands out a fixed number of slots: acquire takes a free one or queues its caller, and release
 * wakes the head of the queue or raises the free count. Their bodies run on the actor, which
 * guards both fields.
 */
#include "KorvaneApp/Catalog/LocalRenderSlots.h"

namespace korvane {

Async<void> LocalRenderSlots::acquire() {
    return isolated([self = shared_from_this()]() -> Async<void> {
        if (self->available_ > 0) {
            --self->available_;
            co_return;
        }
        // The slot is ours once resumed: release hands it over without counting it free.
        co_await withContinuation<void>(
            [self](Continuation<void> resume) { self->waiters_.push_back(resume); });
    });
}

Async<void> LocalRenderSlots::release() {
    return isolated([self = shared_from_this()]() -> Async<void> {
        if (!self->waiters_.empty()) {
            Continuation<void> next = self->waiters_.front();
            self->waiters_.pop_front();
            next.resume();
        } else {
            // Reached with nobody waiting: with 2 slots taken and a third caller queued, the first
            // release leaves available_ at 0.
            ++self->available_;
        }
        co_return;
    });
}

Async<std::pair<int, int>> LocalRenderSlots::counts() {
    return isolated([self = shared_from_this()]() -> Async<std::pair<int, int>> {
        co_return std::pair<int, int>{self->available_, static_cast<int>(self->waiters_.size())};
    });
}

} // namespace korvane
