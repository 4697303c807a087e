#include "KorvaneTransfer/photos/PhotoSaveScheduler.h"

#include "Concurrency/ActorWakeUp.h"

#include <algorithm>
#include <utility>

namespace korvane {

PhotoSaveScheduler::PhotoSaveScheduler(Executor& strand, Executor& base, Clock& clock,
                                       std::function<Async<Outcome>()> save, Timing timing)
    : base_(base)
    , clock_(clock)
    , save_(std::move(save))
    , timing_(timing)
    , chain_(strand) {}

PhotoSaveScheduler::~PhotoSaveScheduler() = default;

void PhotoSaveScheduler::attach(std::weak_ptr<Actor> owner) {
    owner_ = std::move(owner);
}

void PhotoSaveScheduler::schedule() {
    if (closed_) {
        return;
    }
    const auto at = clock_.now();
    if (!deadline_) {
        deadline_ = at + timing_.longest;
    }
    due_ = std::min(at + timing_.quiet, *deadline_);
    // A running batch asks on every start and landing, thousands of times a second: the wait
    // under way is not made again for each, it looks at the newest due time when it ends.
    if (!scheduled_) {
        wakeAtDue(at);
    }
}

void PhotoSaveScheduler::wakeAtDue(Clock::Instant at) {
    const Clock::Duration delay = std::max<Clock::Duration>(*due_ - at, Clock::Duration::zero());
    // The wait holds the owner weakly, so that a save nobody wakes keeps nothing alive.
    scheduled_ = wakeAfter(work_, base_, owner_, clock_, delay, [this](Actor&) {
        scheduled_.reset();
        if (!due_) {
            return;
        }
        if (const auto at = clock_.now(); at < *due_) {
            wakeAtDue(at);
            return;
        }
        due_.reset();
        deadline_.reset();
        if (holds_ > 0) {
            heldBack_ = true;
            return;
        }
        saveNow();
    });
}

PhotoSaveScheduler::Hold::Hold(PhotoSaveScheduler& scheduler)
    : scheduler_(&scheduler) {
    ++scheduler_->holds_;
}

PhotoSaveScheduler::Hold::Hold(Hold&& other) noexcept
    : scheduler_(std::exchange(other.scheduler_, nullptr)) {}

PhotoSaveScheduler::Hold& PhotoSaveScheduler::Hold::operator=(Hold&& other) noexcept {
    if (this != &other) {
        release();
        scheduler_ = std::exchange(other.scheduler_, nullptr);
    }
    return *this;
}

PhotoSaveScheduler::Hold::~Hold() {
    release();
}

void PhotoSaveScheduler::Hold::release() {
    if (!scheduler_) {
        return;
    }
    auto& scheduler = *std::exchange(scheduler_, nullptr);
    if (--scheduler.holds_ == 0 && scheduler.heldBack_) {
        scheduler.heldBack_ = false;
        scheduler.schedule();
    }
}

void PhotoSaveScheduler::cancelScheduled() {
    if (scheduled_) {
        scheduled_->cancel();
    }
    scheduled_.reset();
    due_.reset();
    deadline_.reset();
}

Task<void> PhotoSaveScheduler::saveNow() {
    if (closed_) {
        return {};
    }
    // A save of a large queue can take longer than the wait between saves while a batch runs:
    // one copy of the queue per save asked for would then pile up in the chain without bound.
    if (queued_) {
        return *queued_;
    }
    // Saves run one after another in the order they were asked for, so the file never goes back
    // to an older queue when two wait for the state file's lock at once. The save holds its owner,
    // whose strand it runs on, until it has ended.
    auto save = chain_.enqueue([this, owner = owner_.lock()]() -> Async<void> {
        // On the owner's strand, as every piece of the chain: the queue as it is now.
        queued_.reset();
        const Outcome outcome = co_await save_();
        if (outcome == Outcome::keptOut) {
            retryLater();
        }
    });
    queued_ = save;
    last_ = save;
    return save;
}

// The last change of a batch may be kept out, and nothing would save it afterwards, so a save
// kept out is tried again until one gets through.
void PhotoSaveScheduler::retryLater() {
    if (closed_) {
        return;
    }
    wakeAfter(work_, base_, owner_, clock_, timing_.retryDelay, [this](Actor&) {
        if (!closed_ && !scheduled_) {
            schedule();
        }
    });
}

void PhotoSaveScheduler::close() {
    closed_ = true;
}

Async<void> PhotoSaveScheduler::shutdown() {
    close();
    co_await work_.shutdown();
    scheduled_.reset();
    due_.reset();
    deadline_.reset();
    if (last_) {
        const auto last = *last_;
        try {
            co_await last;
        } catch (...) {
            // The save reported its own failure to its owner, or was cancelled; the take-down only
            // waits for its end.
        }
    }
}

} // namespace korvane
