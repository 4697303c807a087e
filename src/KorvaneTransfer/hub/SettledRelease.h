#pragma once

#include "Concurrency/Clock.h"
#include "Concurrency/Executor.h"
#include "Concurrency/Task.h"
#include "Concurrency/TaskScope.h"

#include <functional>

namespace korvane {

// Gives the memory a review or a batch left behind back to the system once the hub has settled:
// when the states it emits have shown nothing reviewed or sent for `delay` (long enough for the
// queue's last save after the end to be written), `release` runs once, until the hub is busy and
// settles again. A return to work inside the delay cancels it. The wait is its own work;
// `shutdown` cancels and awaits it, and nothing runs after it.
class SettledRelease {
public:
    // `release` runs on `executor`; it may block, so it belongs on a worker.
    SettledRelease(Clock& clock, Executor& executor, Clock::Duration delay, std::function<void()> release);
    ~SettledRelease();

    // Whether the state just emitted is reviewing or sending.
    void observe(bool busy);
    Async<void> shutdown();

private:
    Clock& clock_;
    Executor& executor_;
    Clock::Duration delay_;
    std::function<void()> release_;
    bool busy_ = false;
    bool closed_ = false;
    Task<void> timer_;
    TaskScope work_;
};

// What `SettledRelease` runs in the program: the allocator's free pages, kept in its arenas after
// the copies of a large queue were freed, handed back to the system.
void releaseFreedMemory();

// Set once by the program before its threads start. glibc gives each thread that allocates an
// arena of its own up to a limit, and keeps what it frees there; past the limit, threads share an
// arena and queue on its lock. The limit is twice the processors: the workers (one a processor)
// and as many again for the main thread, the strands and the stretches of a large list worked on
// side by side. Four arenas held the resident size closer to what is in use, but a review of
// 100,000 files, which makes its tasks, reads their capture times and merges its items on many
// threads at once, then took 0.57 s instead of 0.40, most of the difference spent waiting for
// an arena's lock; a batch of 5,000 small photos is left about 3 MB larger. And a block of 128 KB
// or more always gets a mapping of its own, so freeing it hands it back: by default the bar rises
// to the largest such block freed so far, and a large add's lists of one entry per file (the
// tasks, their ids, the items) then go into the arenas, where each one freed leaves a hole that
// its successor, a little larger, does not fit.
void limitAllocatorRetention();

} // namespace korvane
