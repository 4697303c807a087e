/*
 * Keeps a time that moves only when it is advanced, and ends sleeps in deadline order on the way.
 * arm() files a sleeper in an ordered map under the state's mutex; advanceTo() takes the due ones
 * out one by one, moves the time to each deadline and finishes the sleeper with the mutex
 * released. The settle function, if given, runs before the first step and after each one, so
 * sleeps armed meanwhile are still reached by the same advance.
 */
#include "Concurrency/ManualClock.h"

#include <map>
#include <mutex>

namespace korvane {

struct ManualClock::State {
    mutable std::mutex mutex;
    Instant now{};
    std::uint64_t nextSequence = 0;
    // The sequence number keeps keys unique: sleepers with equal deadlines end in the order they
    // were armed, and a late disarm cannot erase another one.
    std::map<std::pair<Instant, std::uint64_t>, std::shared_ptr<detail::Sleeper>> sleepers;
};

ManualClock::ManualClock(std::function<void()> settle)
    : state_(std::make_shared<State>())
    , settle_(std::move(settle)) {}

ManualClock::~ManualClock() {
    std::map<std::pair<Instant, std::uint64_t>, std::shared_ptr<detail::Sleeper>> sleepers;
    {
        std::lock_guard lock(state_->mutex);
        sleepers.swap(state_->sleepers);
    }
    for (auto& [key, sleeper] : sleepers) {
        sleeper->abandon();
    }
}

Clock::Instant ManualClock::now() const {
    std::lock_guard lock(state_->mutex);
    return state_->now;
}

void ManualClock::arm(const std::shared_ptr<detail::Sleeper>& sleeper) {
    std::pair<Instant, std::uint64_t> key;
    bool due = false;
    {
        std::lock_guard lock(state_->mutex);
        if (sleeper->deadline <= state_->now) {
            due = true;
        } else {
            key = {sleeper->deadline, state_->nextSequence++};
            state_->sleepers.emplace(key, sleeper);
        }
    }
    if (due) {
        sleeper->finish(SleepEnd::elapsed);
        return;
    }
    // Weak, because the state holds the sleeper and the sleeper holds this hook: a strong pointer
    // would close a cycle.
    std::weak_ptr<State> weak = state_;
    auto forget = [weak, key] {
        if (auto state = weak.lock()) {
            std::lock_guard lock(state->mutex);
            state->sleepers.erase(key);
        }
    };
    sleeper->setDisarm(forget);
    // Cancelled while being armed: the disarm hook may have been missed, so forget it here too.
    if (sleeper->isFinished()) {
        forget();
    }
}

void ManualClock::advance(Duration by) {
    advanceTo(now() + by);
}

void ManualClock::advanceTo(Instant target) {
    // Whatever is ready runs before time moves, as it would on a real loop.
    if (settle_) {
        settle_();
    }
    // With the time at 0 and sleepers at 10 and 30, advancing to 20 sets the time to 10, ends the
    // first, stops at the second and then sets the time to 20.
    for (;;) {
        std::shared_ptr<detail::Sleeper> next;
        {
            std::lock_guard lock(state_->mutex);
            auto first = state_->sleepers.begin();
            if (first == state_->sleepers.end() || first->first.first > target) {
                break;
            }
            if (first->first.first > state_->now) {
                state_->now = first->first.first;
            }
            next = std::move(first->second);
            state_->sleepers.erase(first);
        }
        // Does nothing if a cancellation finished the sleeper first.
        next->finish(SleepEnd::elapsed);
        if (settle_) {
            settle_();
        }
    }
    {
        std::lock_guard lock(state_->mutex);
        if (target > state_->now) {
            state_->now = target;
        }
    }
    if (settle_) {
        settle_();
    }
}

std::size_t ManualClock::sleeperCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->sleepers.size();
}

std::optional<Clock::Instant> ManualClock::nextDeadline() const {
    std::lock_guard lock(state_->mutex);
    if (state_->sleepers.empty()) {
        return std::nullopt;
    }
    return state_->sleepers.begin()->first.first;
}

} // namespace korvane
