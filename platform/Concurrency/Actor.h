#pragma once

#include "Concurrency/Strand.h"
#include "Concurrency/Task.h"
#include "Concurrency/TaskScope.h"
#include "Concurrency/ThreadPool.h"

#include <cstdio>
#include <cstdlib>

namespace korvane {

// Base of an actor: a class whose state is touched only on its own strand. Every public async
// operation hops onto the strand first, with `isolated` (inside the caller's task: the caller's
// cancellation reaches the work) or `detached` (a new task on the strand). Actors are reentrant
// at each co_await: re-check state after every await. See README.md for the full pattern.
class Actor {
public:
    Executor& executor() noexcept { return strand_; }

protected:
    // `base` runs the strand's jobs: the shared thread pool in the application, a TestLoop in
    // tests that want everything on one thread.
    explicit Actor(Executor& base = ThreadPool::shared())
        : strand_(base) {}
    ~Actor() = default;
    Actor(const Actor&) = delete;
    Actor& operator=(const Actor&) = delete;

    // Runs `fn()` on the strand inside the calling task and returns to the caller's executor.
    template <class F> auto isolated(F fn) -> Async<AsyncResultOf<F>> {
        return onExecutor(strand_, std::move(fn));
    }
    // Starts `fn()` as a new task on the strand, held by the actor's own work until it ends.
    template <class F> auto detached(F fn) -> Task<AsyncResultOf<F>> {
        return work_.spawn(strand_, std::move(fn));
    }
    // What the actor started and has not ended: its take-down cancels and awaits it
    // (`co_await detachedWork().shutdown()`), after which a late wake-up starts nothing.
    TaskScope& detachedWork() noexcept { return work_; }
    bool isIsolated() const noexcept { return strand_.isCurrent(); }
    void assertIsolated() const {
        if (!strand_.isCurrent()) {
            std::fputs("korvane: actor state touched off its strand\n", stderr);
            std::abort();
        }
    }

private:
    Strand strand_;
    TaskScope work_;
};

} // namespace korvane
