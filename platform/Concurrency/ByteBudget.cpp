#include "Concurrency/ByteBudget.h"

#include "Concurrency/Continuation.h"

#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

namespace korvane {

struct ByteBudget::Lease::State {
    explicit State(std::uint64_t capacity)
        : capacity(capacity) {}

    // One caller in line: a thread blocked until `granted`, or a task resumed through `resume`.
    struct Waiter {
        std::uint64_t bytes = 0;
        std::optional<Continuation<void>> resume;
        bool granted = false;
    };

    const std::uint64_t capacity;
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t inUse = 0;
    std::uint64_t peak = 0;
    std::deque<std::shared_ptr<Waiter>> line;

    bool fitsLocked(std::uint64_t bytes) const { return bytes <= capacity && inUse <= capacity - bytes; }
    void takeLocked(std::uint64_t bytes) {
        inUse += bytes;
        peak = std::max(peak, inUse);
    }
    // Grants the waiters at the head of the line that fit now, in their order; the tasks among
    // them are for the caller to resume once the lock is let go.
    std::vector<Continuation<void>> serveLocked() {
        std::vector<Continuation<void>> resumes;
        while (!line.empty() && fitsLocked(line.front()->bytes)) {
            const std::shared_ptr<Waiter> first = std::move(line.front());
            line.pop_front();
            takeLocked(first->bytes);
            first->granted = true;
            if (first->resume) {
                resumes.push_back(std::move(*first->resume));
            }
        }
        return resumes;
    }
    void wake(std::vector<Continuation<void>> resumes) {
        changed.notify_all();
        for (const Continuation<void>& task : resumes) {
            task.resume();
        }
    }
    void giveBack(std::uint64_t bytes) {
        if (bytes == 0) {
            return;
        }
        std::vector<Continuation<void>> resumes;
        {
            const std::lock_guard lock(mutex);
            inUse -= bytes;
            resumes = serveLocked();
        }
        wake(std::move(resumes));
    }
};

ByteBudget::Lease::Lease(Lease&& other) noexcept
    : state_(std::move(other.state_))
    , held_(std::exchange(other.held_, 0)) {}

ByteBudget::Lease& ByteBudget::Lease::operator=(Lease&& other) noexcept {
    if (this != &other) {
        release();
        state_ = std::move(other.state_);
        held_ = std::exchange(other.held_, 0);
    }
    return *this;
}

ByteBudget::Lease::~Lease() {
    release();
}

bool ByteBudget::Lease::tryGrow(std::uint64_t bytes) {
    if (!state_) {
        return false;
    }
    if (bytes == 0) {
        return true;
    }
    const std::lock_guard lock(state_->mutex);
    // Those already in line go first: growing past them would keep a large wait waiting for ever.
    if (!state_->line.empty() || !state_->fitsLocked(bytes)) {
        return false;
    }
    state_->takeLocked(bytes);
    held_ += bytes;
    return true;
}

bool ByteBudget::Lease::trySettle(std::uint64_t bytes) {
    if (!state_) {
        return false;
    }
    if (bytes >= held_) {
        return tryGrow(bytes - held_);
    }
    state_->giveBack(held_ - bytes);
    held_ = bytes;
    return true;
}

void ByteBudget::Lease::release() {
    if (state_) {
        state_->giveBack(std::exchange(held_, 0));
    }
}

ByteBudget::ByteBudget(std::uint64_t capacity)
    : capacity_(capacity)
    , state_(std::make_shared<Lease::State>(capacity)) {}

ByteBudget::Lease ByteBudget::lease() {
    return Lease(state_, 0);
}

std::optional<ByteBudget::Lease> ByteBudget::waitForLease(std::uint64_t bytes) {
    if (bytes > capacity_) {
        return std::nullopt;
    }
    auto waiter = std::make_shared<Lease::State::Waiter>();
    waiter->bytes = bytes;
    std::unique_lock lock(state_->mutex);
    state_->line.push_back(waiter);
    std::vector<Continuation<void>> resumes = state_->serveLocked();
    if (!resumes.empty()) {
        lock.unlock();
        state_->wake(std::move(resumes));
        lock.lock();
    }
    state_->changed.wait(lock, [&] { return waiter->granted; });
    return Lease(state_, bytes);
}

Async<std::optional<ByteBudget::Lease>> ByteBudget::awaitLease(std::uint64_t bytes) {
    if (bytes > capacity_) {
        co_return std::nullopt;
    }
    std::shared_ptr<Lease::State> state = state_;
    co_await withContinuation<void>([state, bytes](Continuation<void> resume) {
        auto waiter = std::make_shared<Lease::State::Waiter>();
        waiter->bytes = bytes;
        waiter->resume = std::move(resume);
        std::vector<Continuation<void>> resumes;
        {
            const std::lock_guard lock(state->mutex);
            state->line.push_back(std::move(waiter));
            resumes = state->serveLocked();
        }
        state->wake(std::move(resumes));
    });
    co_return Lease(state, bytes);
}

std::uint64_t ByteBudget::inUse() const {
    const std::lock_guard lock(state_->mutex);
    return state_->inUse;
}

std::size_t ByteBudget::waiting() const {
    const std::lock_guard lock(state_->mutex);
    return state_->line.size();
}

std::uint64_t ByteBudget::peak() const {
    const std::lock_guard lock(state_->mutex);
    return state_->peak;
}

void ByteBudget::resetPeak() {
    const std::lock_guard lock(state_->mutex);
    state_->peak = state_->inUse;
}

} // namespace korvane
