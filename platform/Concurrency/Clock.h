#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/TaskCore.h"
#include "Concurrency/detail/ResumeGate.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

namespace korvane {

// Instants of a Clock: nanoseconds from the clock's own origin.
struct ClockInstantTag {};

// How a sleep ended, for callers that want to hear of cancellation rather than catch it.
enum class SleepEnd { elapsed, cancelled };

namespace detail {

// One pending sleep: woken by its clock at the deadline, or early by cancellation.
struct Sleeper {
    using Instant = std::chrono::time_point<ClockInstantTag, std::chrono::nanoseconds>;

    Instant deadline;
    std::shared_ptr<TaskCore> core;
    std::coroutine_handle<> handle;
    SleepEnd outcome = SleepEnd::elapsed;
    std::optional<std::stop_callback<std::function<void()>>> onCancel;

    // The clock's way to forget the sleeper when it is cancelled; set once when armed.
    void setDisarm(std::function<void()> disarm) {
        std::lock_guard lock(mutex_);
        disarm_ = std::move(disarm);
    }
    bool isFinished() const noexcept { return finished_.load(std::memory_order_acquire); }
    // Ends the sleep; only the first call counts. True when this call ended it.
    bool finish(SleepEnd how) {
        if (finished_.exchange(true, std::memory_order_acq_rel)) {
            return false;
        }
        outcome = how;
        // The resumption holds the task from here on; letting go of it now keeps the sleeper
        // (which the suspended frame itself holds) from keeping its task alive in a cycle.
        auto task = std::move(core);
        gate.requestResume(*task, handle);
        return true;
    }
    // The clock goes away without waking the sleeper: let go of the task, so that a task nobody
    // else can resume frees its frame instead of leaking with it.
    void abandon() {
        if (finished_.exchange(true, std::memory_order_acq_rel)) {
            return;
        }
        core.reset();
    }
    void cancel() {
        if (!finish(SleepEnd::cancelled)) {
            return;
        }
        std::function<void()> disarm;
        {
            std::lock_guard lock(mutex_);
            disarm = std::move(disarm_);
        }
        if (disarm) {
            disarm();
        }
    }

    ResumeGate gate;

private:
    std::atomic<bool> finished_{false};
    std::mutex mutex_;
    std::function<void()> disarm_;
};

} // namespace detail

// The source of time and of sleeps, injected wherever behaviour depends on time:
// ContinuousClock in the application, ManualClock in tests.
class Clock {
public:
    using Duration = std::chrono::nanoseconds;
    using Instant = std::chrono::time_point<ClockInstantTag, Duration>;

    virtual ~Clock() = default;
    virtual Instant now() const = 0;

    // Sleeps inside the current task; throws CancellationError when the task is cancelled first
    // (also when it already was). A deadline in the past still suspends once.
    Async<void> sleep(Duration duration);
    Async<void> sleepUntil(Instant deadline);
    // The same sleeps, reporting cancellation as SleepEnd::cancelled instead of throwing.
    Async<SleepEnd> sleepReporting(Duration duration);
    Async<SleepEnd> sleepUntilReporting(Instant deadline);

protected:
    // Arranges `sleeper->finish(SleepEnd::elapsed)` at its deadline and a disarm hook that
    // forgets it on cancellation. The sleeper may already be finished when this is called.
    virtual void arm(const std::shared_ptr<detail::Sleeper>& sleeper) = 0;
};

} // namespace korvane
