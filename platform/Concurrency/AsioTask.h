#pragma once

// Awaiting Asio operations from tasks. Include only where Asio I/O objects are used.
//
//     auto n = co_await socket.async_read_some(boost::asio::buffer(bytes), korvane::useTask);
//
// The operation is started on its I/O object's executor (an IoThread), its completion resumes
// the task on the task's own executor, and cancelling the task cancels the operation, which then
// ends with CancellationError. Other failures throw AsioError with the error code.

#include "Base/Error.h"
#include "Concurrency/Async.h"
#include "Concurrency/CancellationError.h"
#include "Concurrency/TaskCore.h"
#include "Concurrency/detail/ResumeGate.h"

#include <atomic>
#include <boost/asio/async_result.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/post.hpp>
#include <boost/system/error_code.hpp>
#include <optional>
#include <tuple>

namespace korvane {

struct UseTask {};
inline constexpr UseTask useTask{};

// An Asio operation failed (not by cancellation of the awaiting task).
class AsioError : public Error {
public:
    explicit AsioError(boost::system::error_code code)
        : Error(code.message())
        , code_(code) {}
    const boost::system::error_code& code() const noexcept { return code_; }

private:
    boost::system::error_code code_;
};

namespace detail {

template <class... Args> struct AsioValue {
    using type = std::tuple<Args...>;
};
template <class Arg> struct AsioValue<Arg> {
    using type = Arg;
};
template <> struct AsioValue<> {
    using type = void;
};

template <class... Args> struct AsioOperation {
    boost::asio::cancellation_signal signal;
    std::atomic<bool> cancelRequested{false};
    bool completed = false; // touched only on the I/O executor
    boost::system::error_code error;
    std::optional<std::tuple<Args...>> values;
    std::shared_ptr<TaskCore> core;
    std::coroutine_handle<> handle;
    detail::ResumeGate gate;
    std::optional<std::stop_callback<std::function<void()>>> onCancel;
};

template <class... Args> struct AsioHandler {
    std::shared_ptr<AsioOperation<Args...>> op;
    void operator()(boost::system::error_code error, Args... args) {
        op->completed = true;
        op->error = error;
        op->values.emplace(std::move(args)...);
        op->gate.requestResume(*op->core, op->handle);
    }
};

template <class Initiation, class ArgsTuple, class... Args> struct AsioAwaiter {
    Initiation initiation;
    ArgsTuple initArgs;
    std::shared_ptr<AsioOperation<Args...>> op = std::make_shared<AsioOperation<Args...>>();

    bool await_ready() const noexcept { return false; }
    KORVANE_AWAIT_SUSPEND void await_suspend(std::coroutine_handle<> h) {
        auto operation = op;
        operation->core = TaskCore::requireCurrent();
        operation->handle = h;
        auto executor = initiation.get_executor();
        operation->onCancel.emplace(operation->core->stopToken(),
                                    [weak = std::weak_ptr(operation), executor] {
                                        auto o = weak.lock();
                                        if (!o) {
                                            return;
                                        }
                                        o->cancelRequested.store(true, std::memory_order_release);
                                        boost::asio::post(executor, [o] {
                                            if (!o->completed) {
                                                o->signal.emit(boost::asio::cancellation_type::terminal);
                                            }
                                        });
                                    });
        boost::asio::post(
            executor, [operation, init = std::move(initiation), args = std::move(initArgs)]() mutable {
                if (operation->cancelRequested.load(std::memory_order_acquire)) {
                    AsioHandler<Args...>{operation}(boost::asio::error::operation_aborted, Args{}...);
                    return;
                }
                std::apply(
                    [&](auto&&... a) {
                        std::move(init)(boost::asio::bind_cancellation_slot(operation->signal.slot(),
                                                                            AsioHandler<Args...>{operation}),
                                        std::forward<decltype(a)>(a)...);
                    },
                    std::move(args));
            });
        operation->gate.setupDone(*operation->core, h);
    }
    typename AsioValue<Args...>::type await_resume() {
        op->onCancel.reset();
        // The operation may outlive the task on the I/O thread, whose handler lets go of it last:
        // the task is let go of here, on its own thread, so that it (and an error it ends with)
        // is never freed over there while this side still reads it.
        op->core.reset();
        if (op->error) {
            if (op->error == boost::asio::error::operation_aborted && op->cancelRequested.load()) {
                throw CancellationError();
            }
            throw AsioError(op->error);
        }
        if constexpr (sizeof...(Args) == 1) {
            return std::get<0>(std::move(*op->values));
        } else if constexpr (sizeof...(Args) > 1) {
            return std::move(*op->values);
        }
    }
};

template <class... Args, class Initiation, class... InitArgs>
Async<typename AsioValue<Args...>::type> runAsio(Initiation initiation, InitArgs... initArgs) {
    AsioAwaiter<Initiation, std::tuple<InitArgs...>, Args...> awaiter{
        std::move(initiation), std::tuple<InitArgs...>(std::move(initArgs)...)};
    co_return co_await awaiter;
}

} // namespace detail
} // namespace korvane

template <class... Args>
struct boost::asio::async_result<korvane::UseTask, void(boost::system::error_code, Args...)> {
    using return_type = korvane::Async<typename korvane::detail::AsioValue<std::decay_t<Args>...>::type>;

    template <class Initiation, class... InitArgs>
    static return_type initiate(Initiation initiation, korvane::UseTask, InitArgs... initArgs) {
        return korvane::detail::runAsio<std::decay_t<Args>...>(std::move(initiation), std::move(initArgs)...);
    }
};
