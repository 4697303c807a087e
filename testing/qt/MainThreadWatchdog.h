#pragma once

#include <QObject>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

namespace korvane::testing {

// How long the main thread went without getting back to its event loop while the watchdog ran: a
// timer on the main thread ticks every 10 ms, and a thread of its own notes the longest time
// since the last tick, so a block is seen while it lasts, not only once it ends. Made and read on
// the main thread.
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

    QTimer timer_;
    std::atomic<std::int64_t> lastTick_;
    std::atomic<std::int64_t> longest_{0};
    std::atomic<bool> stopping_{false};
    std::thread monitor_;
};

} // namespace korvane::testing
