#pragma once

#include <QObject>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace korvane::testing {

// How long the main thread went without getting back to its event loop while the watchdog ran: a
// timer on the main thread ticks every 10 ms, and a thread of its own notes the longest time
// since the last tick, so a block is seen while it lasts, not only once it ends (the tick after it
// then measures it whole). The time the main thread spent ready but waiting for a processor (its
// run delay, as the kernel counts it) is left out: on a machine busy with other work that is the
// machine's load, not the program's block. Made and read on the main thread.
class MainThreadWatchdog {
public:
    MainThreadWatchdog();
    ~MainThreadWatchdog();
    MainThreadWatchdog(const MainThreadWatchdog&) = delete;
    MainThreadWatchdog& operator=(const MainThreadWatchdog&) = delete;

    // The longest gap between two ticks so far, less the tick interval itself.
    std::chrono::milliseconds longestBlock() const;
    // Of that gap, the time the main thread itself ran on a processor: near the whole block for
    // work done on it, near none where it slept (a lock, a page fault, a file read). None where the
    // kernel does not tell.
    std::optional<std::chrono::milliseconds> longestBlockOnProcessor() const;

    static constexpr std::chrono::milliseconds tick{10};

private:
    static std::int64_t nowMicroseconds();
    struct Schedule {
        std::int64_t running; // on a processor so far, microseconds
        std::int64_t waiting; // ready but waiting for a processor so far, microseconds
    };
    // The main thread's times as the kernel counts them, or none where it does not tell.
    std::optional<Schedule> schedule() const;

    std::string schedstatPath_;
    QTimer timer_;
    std::atomic<std::int64_t> lastTick_;
    std::atomic<std::int64_t> lastDelay_{-1};   // at the last tick; -1 where the kernel does not tell
    std::atomic<std::int64_t> lastRunning_{-1}; // at the last tick, likewise
    // The longest gap between two ticks, measured as the later tick ran: the thread is on a
    // processor then, so the kernel has counted all of its wait for one.
    std::atomic<std::int64_t> longest_{0};
    std::atomic<std::int64_t> longestRunning_{-1}; // in the longest gap, likewise
    // The gap since the last tick as the monitor sees it, while it lasts. A wait for a processor
    // under way is not counted by the kernel until the thread runs again, so this is an upper
    // bound, kept only until the next tick measures the gap whole.
    mutable std::mutex ongoingMutex_;
    std::int64_t ongoingTick_ = -1;
    std::int64_t ongoing_ = 0;
    std::int64_t ongoingRunning_ = -1;
    std::atomic<bool> stopping_{false};
    std::thread monitor_;
};

} // namespace korvane::testing
