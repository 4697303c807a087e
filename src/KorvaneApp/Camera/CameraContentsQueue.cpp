/*
 * Passes a single turn between waiting operations. A caller that finds busy_ set parks on its own
 * TurnSignal in one of two deques, and releaseNext opens the oldest interactive signal, or the
 * oldest background one when no interactive caller waits.
 */
#include "KorvaneApp/Camera/CameraContentsQueue.h"

namespace korvane {

std::shared_ptr<CameraContentsQueue> CameraContentsQueue::make(Clock& clock, CameraBusyRetryDelays delays,
                                                               Executor& base) {
    return std::make_shared<CameraContentsQueue>(Private{}, clock, std::move(delays), base);
}

CameraContentsQueue::CameraContentsQueue(Private, Clock& clock, CameraBusyRetryDelays delays, Executor& base)
    : Actor(base)
    , clock_(clock)
    , delays_(std::move(delays)) {}

Async<bool> CameraContentsQueue::isFree() {
    return isolated([self = shared_from_this()]() -> Async<bool> { co_return !self->busy_; });
}

Async<void> CameraContentsQueue::enqueue(Lane lane) {
    auto turn = std::make_shared<TurnSignal>();
    (lane == Lane::background ? background_ : interactive_).push_back(turn);
    co_await turn->wait();
}

void CameraContentsQueue::releaseNext() {
    assertIsolated();
    for (auto* lane : {&interactive_, &background_}) {
        if (!lane->empty()) {
            auto next = std::move(lane->front());
            lane->pop_front();
            // busy_ stays true across the handover; clearing it here would let a newly arriving
            // run() start beside the woken waiter.
            next->open();
            return;
        }
    }
    busy_ = false;
}

} // namespace korvane
