/*
 * Runs posted jobs on a fixed set of threads that share one queue, guarded by one mutex. `post`
 * appends a job and wakes one worker; workers take jobs from the front and run them outside the
 * lock. Destruction raises `stopping`, and the workers leave only once the queue is empty.
 */
#include "Concurrency/ThreadPool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace korvane {

namespace {
// The `Impl` whose worker this thread is, null on other threads; `isCurrent` only compares the
// address.
thread_local const void* currentPool = nullptr;
}

struct ThreadPool::Impl {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<Job> jobs;
    std::size_t running = 0;
    bool stopping = false;
    std::vector<std::thread> threads;

    void work() {
        currentPool = this;
        std::unique_lock lock(mutex);
        for (;;) {
            ready.wait(lock, [&] { return stopping || !jobs.empty(); });
            // An empty queue here means `stopping` ended the wait; while jobs remain, a stopping
            // pool keeps running them.
            if (jobs.empty()) {
                return;
            }
            Job job = std::move(jobs.front());
            jobs.pop_front();
            ++running;
            lock.unlock();
            job();
            // Destroys the job's captures while unlocked, since their destructors may call `post`,
            // which takes this mutex. The job still counts as running until they are gone.
            job = nullptr;
            lock.lock();
            --running;
        }
    }
};

ThreadPool::ThreadPool(std::size_t threads)
    : impl_(std::make_unique<Impl>()) {
    // With zero threads, posted jobs would never run.
    threads = std::max<std::size_t>(threads, 1);
    for (std::size_t i = 0; i < threads; ++i) {
        impl_->threads.emplace_back([impl = impl_.get()] { impl->work(); });
    }
}

ThreadPool::~ThreadPool() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->ready.notify_all();
    for (auto& t : impl_->threads) {
        t.join();
    }
    // Only now: the workers' last jobs may still resume tasks here while they drain.
    endLifeline();
}

void ThreadPool::post(Job job) {
    std::lock_guard lock(impl_->mutex);
    impl_->jobs.push_back(std::move(job));
    impl_->ready.notify_one();
}

bool ThreadPool::isCurrent() const {
    return currentPool == impl_.get();
}

bool ThreadPool::isIdle() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->jobs.empty() && impl_->running == 0;
}

ThreadPool& ThreadPool::shared() {
    // Never destroyed: work may still be posted while static objects are torn down at exit.
    static ThreadPool* pool = new ThreadPool(std::max(2u, std::thread::hardware_concurrency()));
    return *pool;
}

} // namespace korvane
