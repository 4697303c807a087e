#include "Concurrency/TaskCore.h"

#include "Base/Error.h"
#include "Concurrency/CancellationError.h"

namespace korvane::detail {

namespace {
thread_local TaskCore* currentTask = nullptr;
std::atomic<std::uint64_t> nextTaskID{1};
} // namespace

TaskCore::TaskCore(Executor& executor)
    : id_(nextTaskID.fetch_add(1, std::memory_order_relaxed))
    , executor_(&executor)
    , lifeline_(executor.lifeline()) {}

void TaskCore::resume(std::coroutine_handle<> h) {
    lifeline()->post([self = shared_from_this(), h]() mutable {
        const Executor* here = &self->executor();
        self->resumeHere(h);
        letGoWhereItRuns(std::move(self), here);
    });
}

// A job that ran part of a task can hold the last reference to it after the task moved on to
// another executor, where it may end, and its error be read, at any moment. The reference goes
// over to the executor the task is on, following it until it stays, so that a task and the error
// it ends with are freed on the task's own thread and never while that thread still reads them.
void TaskCore::letGoWhereItRuns(std::shared_ptr<TaskCore> self, const Executor* here) {
    const Executor* now = &self->executor();
    if (now == here) {
        return;
    }
    self->lifeline()->post(
        [self = std::move(self), now]() mutable { letGoWhereItRuns(std::move(self), now); });
}

std::shared_ptr<Executor::Lifeline> TaskCore::lifeline() const {
    std::lock_guard lock(lifelineMutex_);
    return lifeline_;
}

void TaskCore::resumeHere(std::coroutine_handle<> h) {
    TaskCore* previous = currentTask;
    currentTask = this;
    h.resume();
    currentTask = previous;
}

TaskCore* TaskCore::current() noexcept {
    return currentTask;
}

std::shared_ptr<TaskCore> TaskCore::requireCurrent() {
    if (!currentTask) {
        throw Error("an awaitable was awaited outside of any task");
    }
    return currentTask->shared_from_this();
}

bool currentTaskEndsItsAwaits() noexcept {
    return currentTask && currentTask->endsItsAwaits();
}

void throwCancellation() {
    throw CancellationError();
}

} // namespace korvane::detail
