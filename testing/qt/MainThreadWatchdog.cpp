#include "testing/qt/MainThreadWatchdog.h"

namespace korvane::testing {

std::int64_t MainThreadWatchdog::nowMicroseconds() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

MainThreadWatchdog::MainThreadWatchdog()
    : lastTick_(nowMicroseconds()) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(int(tick.count()));
    QObject::connect(&timer_, &QTimer::timeout, [this] { lastTick_ = nowMicroseconds(); });
    timer_.start();
    monitor_ = std::thread([this] {
        while (!stopping_) {
            const std::int64_t gap = nowMicroseconds() - lastTick_.load();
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
