/*
 * Drives one run at a time by asking the steps for an id, sending it and asking again.
 */
#include "KorvaneTransfer/video/VideoRunLoop.h"

namespace korvane {

void VideoRunLoop::ensure(const std::function<Task<void>()>& start) {
    if (running_) {
        return;
    }
    running_ = start();
}

Async<void> VideoRunLoop::run() {
    for (;;) {
        if (steps_.stopped()) {
            break;
        }
        const std::optional<std::string> id = steps_.next();
        if (!id) {
            break;
        }
        co_await steps_.send(*id);
    }
    // Cleared before ended() is called, so that a start made from inside that callback is not
    // turned away by ensure().
    running_ = {};
    steps_.ended();
}

Async<void> VideoRunLoop::finished() {
    if (Task<void> running = running_) {
        co_await running;
    }
}

} // namespace korvane
