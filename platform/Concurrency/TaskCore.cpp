#include "Concurrency/TaskCore.h"

#include "Base/Error.h"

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
    lifeline_.load(std::memory_order_acquire)->post([self = shared_from_this(), h] { self->resumeHere(h); });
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
    if (!currentTask)
        throw Error("an awaitable was awaited outside of any task");
    return currentTask->shared_from_this();
}

} // namespace korvane::detail
