#pragma once

#include "Concurrency/GuiThread.h"
#include "Concurrency/Task.h"
#include "Concurrency/TaskScope.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace korvane {

// What an object's work lives as long as: the tasks it starts, its subscriptions to events and
// anything else it hands over. A widget or controller holds one as its last member, so that it
// ends first, while everything the work could touch is still there:
//
//     lifetime_.spawn([this]() -> Async<void> {
//         auto page = co_await service_->loadPage(key);   // the widget may go while this waits
//         render(page);                                   // runs only while it is there
//     });
//     model_->changed.subscribe(lifetime_, [this] { sync(); });
//
// Ending it (its destructor, or `end()`) cancels every task it holds and ends every
// subscription. A task of a lifetime ends each of its awaits with CancellationError once it is
// cancelled, in its own code and in every async function it calls: the awaited work ends its own
// way first (a request is called off, a read returns), and none of the owner's code after that
// await runs. So `[this]` is safe to capture, and no flag or weak pointer is checked after an
// await. For the same reason the task's code lets CancellationError pass: a `catch (...)` in it
// rethrows a cancellation (or catches only what it expects).
//
// The awaited frames of what the task calls end on the same step, after the owner may be gone: a
// task that awaits a method of an object the owner owns keeps that object too (captures its
// shared_ptr), so that the method's way out still finds it.
//
// What is passed to `spawn` is kept until its task ends; a task's frame is freed on the thread
// that lets go of it last, so it holds nothing that must be freed on the main thread but `this`.
// A lifetime is used on one executor's thread (the main one for widgets).
class Lifetime {
public:
    // On the main executor installed when the first task starts.
    Lifetime() = default;
    explicit Lifetime(Executor& executor)
        : executor_(&executor) {}
    ~Lifetime() { end(); }
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;

    // Starts `fn()` as a task on the lifetime's executor, held until it ends or the lifetime does.
    // The returned task may be kept to cancel or await it; dropping it leaves the task running.
    template <class F> auto spawn(F fn) -> Task<AsyncResultOf<F>> {
        using T = AsyncResultOf<F>;
        return work_.spawn(executor(), [fn = std::move(fn)]() mutable -> Async<T> {
            detail::TaskCore::requireCurrent()->endEveryAwaitOnceCancelled();
            co_return co_await fn();
        });
    }

    // Runs `onEnd` when the lifetime ends (at once when it already has): the end of a
    // subscription, a connection to close, a timer to stop.
    void add(std::function<void()> onEnd) {
        if (ended_) {
            onEnd();
            return;
        }
        ends_.push_back(std::move(onEnd));
    }

    // Keeps `thing` until the lifetime ends, and returns it.
    template <class T> T& own(std::unique_ptr<T> thing) {
        T& kept = *thing;
        add([held = std::shared_ptr<T>(std::move(thing))]() mutable { held.reset(); });
        return kept;
    }

    // Ends everything now; later tasks end with CancellationError without running and later
    // subscriptions end at once. Ends are run newest first.
    void end() {
        if (ended_) {
            return;
        }
        ended_ = true;
        work_.cancelAll();
        while (!ends_.empty()) {
            auto onEnd = std::move(ends_.back());
            ends_.pop_back();
            onEnd();
        }
    }

    bool ended() const noexcept { return ended_; }
    // The tasks held right now.
    std::size_t taskCount() const { return work_.size(); }
    Executor& executor() { return executor_ ? *executor_ : GuiThread::executor(); }

private:
    Executor* executor_ = nullptr;
    TaskScope work_;
    std::vector<std::function<void()>> ends_;
    bool ended_ = false;
};

} // namespace korvane
