#include "testing/qt/MainThreadWatchdog.h"

#include <fstream>
#include <unistd.h>

namespace korvane::testing {

std::int64_t MainThreadWatchdog::nowMicroseconds() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::optional<std::int64_t> MainThreadWatchdog::runDelayMicroseconds() const {
    // "<time on a processor> <time waiting for one> <timeslices>", in nanoseconds.
    std::ifstream in(schedstatPath_);
    long long running = 0;
    long long waiting = 0;
    if (!(in >> running >> waiting))
        return std::nullopt;
    return waiting / 1000;
}

MainThreadWatchdog::MainThreadWatchdog()
    : schedstatPath_("/proc/self/task/" + std::to_string(::gettid()) + "/schedstat")
    , lastTick_(nowMicroseconds()) {
    lastDelay_ = runDelayMicroseconds().value_or(-1);
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(int(tick.count()));
    // The run delay is read by the main thread itself as it ticks, so that what it waited for a
    // processor since is known exactly however late the monitor looks.
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        lastDelay_ = runDelayMicroseconds().value_or(-1);
        lastTick_ = nowMicroseconds();
    });
    timer_.start();
    monitor_ = std::thread([this] {
        while (!stopping_) {
            // The tick and the delay read at it, as one: read again if a tick came between.
            std::int64_t tick = lastTick_.load();
            std::int64_t delayAtTick = lastDelay_.load();
            while (tick != lastTick_.load()) {
                tick = lastTick_.load();
                delayAtTick = lastDelay_.load();
            }
            std::int64_t gap = nowMicroseconds() - tick;
            if (const auto delay = runDelayMicroseconds(); delay && delayAtTick >= 0)
                gap -= *delay - delayAtTick;
            std::int64_t seen = longest_.load();
            while (gap > seen && !longest_.compare_exchange_weak(seen, gap)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
}

MainThreadWatchdog::~MainThreadWatchdog() {
    stopping_ = true;
    monitor_.join();
}

std::chrono::milliseconds MainThreadWatchdog::longestBlock() const {
    const auto longest =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::microseconds(longest_.load()));
    return longest > tick ? longest - tick : std::chrono::milliseconds(0);
}

} // namespace korvane::testing
