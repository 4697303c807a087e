#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Task.h"

#include <functional>
#include <optional>
#include <string>

namespace korvane {

// The video queue's run: it sends the batch's queued videos one after another until none is left
// or the queue stops it (a pause or the take-down, seen between two videos), then tells its
// owner it has ended. One run at a time: a start while one goes on starts nothing, and once a run
// has told its end the next start begins a new one. Touched only on its owner's strand.
class VideoRunLoop {
public:
    struct Steps {
        std::function<bool()> stopped;                    // whether the run ends before the next video
        std::function<std::optional<std::string>()> next; // the next queued video's id
        std::function<Async<void>(std::string)> send;     // sends one video
        std::function<void()> ended;                      // the run is over
    };

    explicit VideoRunLoop(Steps steps)
        : steps_(std::move(steps)) {}

    bool isRunning() const { return bool(running_); }
    // Unless a run goes on, `start` starts one as its owner's work: a task that awaits `run()`.
    void ensure(const std::function<Task<void>()>& start);
    // The run itself, started through `ensure` only.
    Async<void> run();
    // Waits for the run under way to end, if there is one.
    Async<void> finished();

private:
    Steps steps_;
    Task<void> running_;
};

} // namespace korvane
