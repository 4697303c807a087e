#pragma once

#include <QObject>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace korvane::testing {

// How long the main thread went without getting back to its event loop while the watchdog ran: a
// timer on the main thread ticks every 10 ms, and a thread of its own notes the longest time
// since the last tick, so a block is seen while it lasts, not only once it ends. The time the main
// thread spent ready but waiting for a processor (its run delay, as the kernel counts it) is left
// out: on a machine busy with other work that is the machine's load, not the program's block.
// Made and read on the main thread.
class MainThreadWatchdog {
public:
    MainThreadWatchdog();
    ~MainThreadWatchdog();
    MainThreadWatchdog(const MainThreadWatchdog&) = delete;
    MainThreadWatchdog& operator=(const MainThreadWatchdog&) = delete;

    // The longest gap between two ticks so far, less the tick interval itself.
    std::chrono::milliseconds longestBlock() const;

    static constexpr std::chrono::milliseconds tick{10};

private:
    static std::int64_t nowMicroseconds();
    // The main thread's time spent waiting for a processor so far, or none where the kernel does
    // not tell.
    std::optional<std::int64_t> runDelayMicroseconds() const;

    std::string schedstatPath_;
    QTimer timer_;
    std::atomic<std::int64_t> lastTick_;
    std::atomic<std::int64_t> lastDelay_{-1}; // at the last tick; -1 where the kernel does not tell
    std::atomic<std::int64_t> longest_{0};
    std::atomic<bool> stopping_{false};
    std::thread monitor_;
};

} // namespace korvane::testing
