#include "Concurrency/TestLoop.h"

namespace korvane {

TestLoop::TestLoop()
    : owner_(std::this_thread::get_id()) {}

TestLoop::~TestLoop() {
    // From here a wake-up that another thread delivers late (a timer, a finished transfer) is
    // dropped rather than queued on a loop that is going away.
    endLifeline();
    // Jobs that never ran hold the last references of their tasks; dropping them frees those
    // frames, which may post again, so drop until nothing is left.
    for (;;) {
        std::deque<Job> jobs;
        {
            std::lock_guard lock(mutex_);
            if (jobs_.empty()) {
                break;
            }
            jobs.swap(jobs_);
        }
    }
}

void TestLoop::post(Job job) {
    // Notified under the lock: once the job is seen the test may finish and destroy the loop,
    // which must not happen while a foreign thread is still inside notify.
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    ready_.notify_all();
}

bool TestLoop::isCurrent() const {
    return std::this_thread::get_id() == owner_;
}

bool TestLoop::runOne(std::unique_lock<std::mutex>& lock) {
    if (jobs_.empty()) {
        return false;
    }
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();
    job = nullptr;
    lock.lock();
    return true;
}

std::size_t TestLoop::runUntilIdle() {
    std::size_t count = 0;
    std::unique_lock lock(mutex_);
    while (runOne(lock)) {
        ++count;
    }
    return count;
}

bool TestLoop::runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(mutex_);
    for (;;) {
        while (runOne(lock)) {
            lock.unlock();
            bool finished = done();
            lock.lock();
            if (finished) {
                return true;
            }
        }
        lock.unlock();
        if (done()) {
            return true;
        }
        lock.lock();
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        // Wake now and then even without posts: `done` may watch state other threads change.
        auto slice = std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(1));
        ready_.wait_until(lock, slice, [&] { return !jobs_.empty(); });
    }
}

} // namespace korvane
