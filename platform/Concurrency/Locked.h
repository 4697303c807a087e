#pragma once

#include <mutex>
#include <utility>

namespace korvane {

// A value behind a mutex, shared between tasks by reference. The closure given to `withLock` must
// not block or call back into the same Locked.
template <class T> class Locked {
public:
    explicit Locked(T value = T())
        : value_(std::move(value)) {}
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

    template <class F> auto withLock(F&& fn) {
        std::lock_guard lock(mutex_);
        return std::forward<F>(fn)(value_);
    }

private:
    std::mutex mutex_;
    T value_;
};

} // namespace korvane
