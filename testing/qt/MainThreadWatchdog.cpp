/*
 * Measures how long the main thread stays away from its event loop, from two sides at once. The
 * timer handler, on the main thread, measures each gap as it ends and sets the starting point for
 * the next one. A second thread polls the gap still open, so a block shows before it is over.
 * Atomics carry the starting point to that thread, and a mutex guards what it finds. The two
 * readers at the end combine both views.
 */
#include "testing/qt/MainThreadWatchdog.h"

#include <algorithm>
#include <fstream>
#include <unistd.h>

namespace korvane::testing {

std::int64_t MainThreadWatchdog::nowMicroseconds() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::optional<MainThreadWatchdog::Schedule> MainThreadWatchdog::schedule() const {
    // "<time on a processor> <time waiting for one> <timeslices>", in nanoseconds.
    std::ifstream in(schedstatPath_);
    long long running = 0;
    long long waiting = 0;
    if (!(in >> running >> waiting)) {
        return std::nullopt;
    }
    return Schedule{running / 1000, waiting / 1000};
}

// Has to run on the thread to be watched: gettid() fixes the path here, so the monitor thread
// later reads this thread's times and not its own.
MainThreadWatchdog::MainThreadWatchdog()
    : schedstatPath_("/proc/self/task/" + std::to_string(::gettid()) + "/schedstat")
    , lastTick_(nowMicroseconds()) {
    const auto noted = [this] {
        const auto now = schedule();
        lastDelay_ = now ? now->waiting : -1;
        lastRunning_ = now ? now->running : -1;
    };
    // Gives the first gap a baseline, before either the timer or the monitor needs one.
    noted();
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(int(tick.count()));
    // The run delay is read by the main thread itself as it ticks, so that what it waited for a
    // processor since is known exactly however late the monitor looks.
    QObject::connect(&timer_, &QTimer::timeout, [this, noted] {
        const std::int64_t now = nowMicroseconds();
        std::int64_t gap = now - lastTick_.load();
        std::int64_t running = -1;
        if (const auto times = schedule(); times && lastDelay_.load() >= 0) {
            // A 50 ms gap with 30 ms of waiting for a processor counts as 20 ms, which
            // longestBlock() reports as 10 ms. Without kernel times the gap stays plain elapsed
            // time.
            gap -= times->waiting - lastDelay_.load();
            running = times->running - lastRunning_.load();
        }
        if (gap > longest_.load()) {
            longest_ = gap;
            longestRunning_ = running;
        }
        noted();
        // Stored last, since the monitor takes a changed tick as its sign to read the other two
        // again. The clock is read afresh, which leaves the handler's own work out of the next
        // gap.
        lastTick_ = nowMicroseconds();
    });
    timer_.start();
    monitor_ = std::thread([this] {
        while (!stopping_) {
            // The tick and the times read at it, as one: read again if a tick came between.
            std::int64_t tick = lastTick_.load();
            std::int64_t delayAtTick = lastDelay_.load();
            std::int64_t runningAtTick = lastRunning_.load();
            while (tick != lastTick_.load()) {
                tick = lastTick_.load();
                delayAtTick = lastDelay_.load();
                runningAtTick = lastRunning_.load();
            }
            std::int64_t gap = nowMicroseconds() - tick;
            std::int64_t running = -1;
            if (const auto now = schedule(); now && delayAtTick >= 0) {
                gap -= now->waiting - delayAtTick;
                running = now->running - runningAtTick;
            }
            {
                const std::lock_guard lock(ongoingMutex_);
                // A new tick ends the old gap, so its maximum is dropped.
                if (ongoingTick_ != tick) {
                    ongoingTick_ = tick;
                    ongoing_ = 0;
                    ongoingRunning_ = -1;
                }
                if (gap > ongoing_) {
                    ongoing_ = gap;
                    ongoingRunning_ = running;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
}

MainThreadWatchdog::~MainThreadWatchdog() {
    // Must come before the join, or the loop would never end.
    stopping_ = true;
    monitor_.join();
}

std::chrono::milliseconds MainThreadWatchdog::longestBlock() const {
    std::int64_t longest = longest_.load();
    {
        // A block still under way, as far as the monitor has seen it.
        const std::lock_guard lock(ongoingMutex_);
        // After a newer tick the monitor's figure is stale, and longest_ already covers that gap.
        if (ongoingTick_ == lastTick_.load()) {
            longest = std::max(longest, ongoing_);
        }
    }
    const auto block =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::microseconds(longest));
    return block > tick ? block - tick : std::chrono::milliseconds(0);
}

std::optional<std::chrono::milliseconds> MainThreadWatchdog::longestBlockOnProcessor() const {
    std::int64_t longest = longest_.load();
    std::int64_t running = longestRunning_.load();
    {
        const std::lock_guard lock(ongoingMutex_);
        // Same choice as in longestBlock(), so both describe the same gap.
        if (ongoingTick_ == lastTick_.load() && ongoing_ > longest) {
            running = ongoingRunning_;
        }
    }
    if (running < 0) {
        return std::nullopt;
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::microseconds(running));
}

} // namespace korvane::testing
