#pragma once

#include <coroutine>
#include <exception>
#include <type_traits>
#include <utility>
#include <variant>

namespace korvane {

// An async function: a coroutine that starts when it is awaited and resumes its awaiter when it
// ends. It runs inside the awaiting task (same identity, same cancellation, same executor), so
// it is the structured way to split work into functions. Awaited exactly once, by value:
//
//     Async<int> answer() { co_await clock.sleep(1s); co_return 42; }
//     int x = co_await answer();
template <class T = void> class [[nodiscard]] Async;

namespace detail {

// True when the task running on this thread has been cancelled and ends each of its awaits
// (TaskCore::endEveryAwaitOnceCancelled); throws CancellationError for it.
bool currentTaskEndsItsAwaits() noexcept;
[[noreturn]] void throwCancellation();

template <class A>
concept HasMemberCoAwait = requires(A&& a) { std::forward<A>(a).operator co_await(); };
template <class A>
concept HasFreeCoAwait = requires(A&& a) { operator co_await(std::forward<A>(a)); };

// The awaiter a `co_await` of `a` would use: its own operator co_await's, or `a` itself.
template <class A> decltype(auto) awaiterOf(A&& a) {
    if constexpr (HasMemberCoAwait<A>) {
        return std::forward<A>(a).operator co_await();
    } else if constexpr (HasFreeCoAwait<A>) {
        return operator co_await(std::forward<A>(a));
    } else {
        return std::forward<A>(a);
    }
}

// Every await of an async function goes through this: it is the awaiter itself, except that in a
// task that ends its awaits once cancelled, a cancelled task's await ends with CancellationError
// when it resumes (the awaited work has ended or been let go of by then).
template <class W> struct CheckedAwaiter {
    W inner;
    bool await_ready() { return inner.await_ready(); }
    template <class H> decltype(auto) await_suspend(H h) { return inner.await_suspend(h); }
    decltype(auto) await_resume() {
        if (currentTaskEndsItsAwaits()) {
            // What was awaited is still taken and let go of, so that whatever handed it over (a
            // finished child, a value) sees it taken; its own failure goes with the cancellation.
            try {
                (void)inner.await_resume();
            } catch (...) {
                // The task ends with its cancellation either way; nobody is left to read this.
            }
            throwCancellation();
        }
        return inner.await_resume();
    }
};

// An await that hands back what it waited for even in a cancelled task that ends its awaits: for
// the waits that must see work to its end, as a group waits for its children to end before it
// lets its caller go on. Made by `uncheckedAwait`.
template <class W> struct UncheckedAwaiter {
    W inner;
    bool await_ready() { return inner.await_ready(); }
    template <class H> decltype(auto) await_suspend(H h) { return inner.await_suspend(h); }
    decltype(auto) await_resume() { return inner.await_resume(); }
};
template <class T> inline constexpr bool isUncheckedAwaiter = false;
template <class W> inline constexpr bool isUncheckedAwaiter<UncheckedAwaiter<W>> = true;

template <class A> auto uncheckedAwait(A&& a) {
    using W = decltype(awaiterOf(std::forward<A>(a)));
    return UncheckedAwaiter<W>{awaiterOf(std::forward<A>(a))};
}

template <class A> auto checkedAwait(A&& a) {
    if constexpr (isUncheckedAwaiter<std::remove_cvref_t<A>>) {
        return std::forward<A>(a);
    } else {
        // A temporary awaitable lives until the end of the full expression that awaits it, which
        // spans the suspension: a reference to it is enough. A made awaiter is held by value.
        using W = decltype(awaiterOf(std::forward<A>(a)));
        return CheckedAwaiter<W>{awaiterOf(std::forward<A>(a))};
    }
}

struct AsyncFinal {
    bool await_ready() const noexcept { return false; }
    template <class P> std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) const noexcept {
        auto next = h.promise().continuation;
        return next ? next : std::noop_coroutine();
    }
    void await_resume() const noexcept {}
};

struct AsyncPromiseBase {
    std::coroutine_handle<> continuation;
    std::exception_ptr error;
    std::suspend_always initial_suspend() const noexcept { return {}; }
    AsyncFinal final_suspend() const noexcept { return {}; }
    void unhandled_exception() noexcept { error = std::current_exception(); }
    template <class A> auto await_transform(A&& a) { return checkedAwait(std::forward<A>(a)); }
};

} // namespace detail

template <class T> class [[nodiscard]] Async {
public:
    struct promise_type : detail::AsyncPromiseBase {
        std::variant<std::monostate, T> value;
        Async get_return_object() { return Async(std::coroutine_handle<promise_type>::from_promise(*this)); }
        template <class U> void return_value(U&& v) { value.template emplace<1>(std::forward<U>(v)); }
    };

    Async(Async&& other) noexcept
        : handle_(std::exchange(other.handle_, {})) {}
    Async& operator=(Async&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    ~Async() { reset(); }

    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiter) noexcept {
        handle_.promise().continuation = awaiter;
        return handle_;
    }
    T await_resume() {
        auto& p = handle_.promise();
        if (p.error) {
            std::rethrow_exception(p.error);
        }
        return std::move(std::get<1>(p.value));
    }

private:
    explicit Async(std::coroutine_handle<promise_type> h)
        : handle_(h) {}
    void reset() {
        if (handle_) {
            handle_.destroy();
        }
        handle_ = {};
    }
    std::coroutine_handle<promise_type> handle_;
};

template <> class [[nodiscard]] Async<void> {
public:
    struct promise_type : detail::AsyncPromiseBase {
        Async get_return_object() { return Async(std::coroutine_handle<promise_type>::from_promise(*this)); }
        void return_void() noexcept {}
    };

    Async(Async&& other) noexcept
        : handle_(std::exchange(other.handle_, {})) {}
    Async& operator=(Async&& other) noexcept {
        if (this != &other) {
            if (handle_) {
                handle_.destroy();
            }
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    ~Async() {
        if (handle_) {
            handle_.destroy();
        }
    }

    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiter) noexcept {
        handle_.promise().continuation = awaiter;
        return handle_;
    }
    void await_resume() {
        if (handle_.promise().error) {
            std::rethrow_exception(handle_.promise().error);
        }
    }

private:
    explicit Async(std::coroutine_handle<promise_type> h)
        : handle_(h) {}
    std::coroutine_handle<promise_type> handle_;
};

// The value type an async callable produces: `AsyncResult<F>` is T for F returning Async<T>.
template <class F> using AsyncResultOf = decltype(std::declval<F&>()().await_resume());

} // namespace korvane
