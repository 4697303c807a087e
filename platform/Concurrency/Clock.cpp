#include "Concurrency/Clock.h"

#include "Concurrency/CancellationError.h"

namespace korvane {

namespace {

struct SleepAwaiter {
    std::function<void(const std::shared_ptr<detail::Sleeper>&)> arm;
    Clock::Instant deadline;
    std::shared_ptr<detail::Sleeper> sleeper;

    bool await_ready() const noexcept { return false; }
    KORVANE_AWAIT_SUSPEND void await_suspend(std::coroutine_handle<> h) {
        auto s = std::make_shared<detail::Sleeper>();
        auto task = detail::TaskCore::requireCurrent();
        s->deadline = deadline;
        s->core = task;
        s->handle = h;
        sleeper = s;
        s->onCancel.emplace(task->stopToken(), [weak = std::weak_ptr<detail::Sleeper>(s)] {
            if (auto alive = weak.lock()) {
                alive->cancel();
            }
        });
        arm(s);
        // Nothing of this awaiter may be touched after this line: the task may already run on.
        s->gate.setupDone(*task, h);
    }
    SleepEnd await_resume() {
        sleeper->onCancel.reset();
        return sleeper->outcome;
    }
};

} // namespace

Async<SleepEnd> Clock::sleepUntilReporting(Instant deadline) {
    SleepAwaiter awaiter{[this](const std::shared_ptr<detail::Sleeper>& s) { arm(s); }, deadline, nullptr};
    co_return co_await awaiter;
}

Async<SleepEnd> Clock::sleepReporting(Duration duration) {
    return sleepUntilReporting(now() + duration);
}

Async<void> Clock::sleepUntil(Instant deadline) {
    // Kept out of the if condition: GCC 12 miscompiles a co_await inside a condition.
    SleepEnd end = co_await sleepUntilReporting(deadline);
    if (end == SleepEnd::cancelled) {
        throw CancellationError();
    }
}

Async<void> Clock::sleep(Duration duration) {
    return sleepUntil(now() + duration);
}

} // namespace korvane
