#pragma once

#include "Concurrency/Strand.h"
#include "Concurrency/Task.h"
#include "Concurrency/TaskScope.h"
#include "Concurrency/ThreadPool.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace korvane {

namespace detail {
template <class M> struct MemberClass;
template <class R, class C> struct MemberClass<R C::*> {
    using type = C;
};
template <class T> struct AsyncValue {
    using type = std::remove_cvref_t<T>;
    static constexpr bool isAsync = false;
};
template <class T> struct AsyncValue<Async<T>> {
    using type = T;
    static constexpr bool isAsync = true;
};
} // namespace detail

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
    // Runs `(self->*method)(args...)` on the strand as `isolated(fn)` does, so an operation is
    // written once, as the member that does the work. The actor is kept alive by a
    // `shared_from_this()` taken now, and the arguments are held by value until the call ends:
    // nothing refers to the caller's frame across the hop. A method returning `Async<T>` is
    // awaited; one returning a plain value is called and its value handed back.
    template <class M, class... Args>
        requires std::is_member_function_pointer_v<M>
    auto isolated(M method, Args&&... args) {
        using C = typename detail::MemberClass<M>::type;
        static_assert(std::is_base_of_v<Actor, C>,
                      "isolated(&Class::method): the method must be the actor's own");
        using Returned = std::invoke_result_t<M, C&, std::decay_t<Args>&&...>;
        using T = typename detail::AsyncValue<Returned>::type;
        auto self = std::static_pointer_cast<C>(static_cast<C*>(this)->shared_from_this());
        return isolated(
            [self = std::move(self), method, ... args = std::forward<Args>(args)]() mutable -> Async<T> {
                if constexpr (detail::AsyncValue<Returned>::isAsync) {
                    co_return co_await std::invoke(method, *self, std::move(args)...);
                } else if constexpr (std::is_void_v<T>) {
                    std::invoke(method, *self, std::move(args)...);
                    co_return;
                } else {
                    co_return std::invoke(method, *self, std::move(args)...);
                }
            });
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
