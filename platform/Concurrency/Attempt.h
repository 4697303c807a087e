#pragma once

#include "Concurrency/Async.h"

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace korvane {

// What a piece of work ended with, kept as a value for a caller that only wants to look at it:
// its value, or the error it threw. `value()` of a failed result throws that error again.
template <class T> class [[nodiscard]] Result {
public:
    explicit Result(T value)
        : value_(std::move(value)) {}
    explicit Result(std::exception_ptr error)
        : error_(std::move(error)) {}

    bool ok() const noexcept { return !error_; }
    const std::exception_ptr& error() const noexcept { return error_; }
    T& value() & {
        rethrowIfFailed();
        return *value_;
    }
    const T& value() const& {
        rethrowIfFailed();
        return *value_;
    }
    T&& value() && {
        rethrowIfFailed();
        return std::move(*value_);
    }

private:
    void rethrowIfFailed() const {
        if (error_) {
            std::rethrow_exception(error_);
        }
    }
    std::optional<T> value_;
    std::exception_ptr error_;
};

template <> class [[nodiscard]] Result<void> {
public:
    Result() = default;
    explicit Result(std::exception_ptr error)
        : error_(std::move(error)) {}

    bool ok() const noexcept { return !error_; }
    const std::exception_ptr& error() const noexcept { return error_; }
    void value() const {
        if (error_) {
            std::rethrow_exception(error_);
        }
    }

private:
    std::exception_ptr error_;
};

namespace detail {
// What `co_await A` gives, for an awaiter or a type with its own `operator co_await`.
template <class A> struct AwaitedResult {
    using type = decltype(std::declval<A>().await_resume());
};
template <class A>
    requires requires(A a) { std::move(a).operator co_await(); }
struct AwaitedResult<A> {
    using type = decltype(std::declval<A>().operator co_await().await_resume());
};
} // namespace detail

// Awaits `work` and gives what it ended with as a Result instead of throwing. Every error is
// captured, a CancellationError too, as the code it replaces caught everything alike: a caller
// that must stop on cancellation asks the error (`isCancellation`).
//
//     auto result = co_await attempt(load());
//     if (!result.ok()) log(result.error());
template <class Awaitable, class T = std::remove_cvref_t<typename detail::AwaitedResult<Awaitable>::type>>
Async<Result<T>> attempt(Awaitable work) {
    std::exception_ptr error;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(work);
            co_return Result<void>();
        } else {
            co_return Result<T>(co_await std::move(work));
        }
    } catch (...) {
        // Every failure, a cancellation too, is the result the caller asked to look at.
        error = std::current_exception();
    }
    co_return Result<T>(std::move(error));
}

} // namespace korvane
