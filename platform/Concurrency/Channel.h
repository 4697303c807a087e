#pragma once

#include "Concurrency/CancellationError.h"
#include "Concurrency/Task.h"

#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <variant>

namespace korvane {

enum class ChannelBuffering {
    unbounded, // every value is kept until it is read
    newest,    // only the latest unread value is kept; a send replaces it
};

// An async stream between producers (any thread) and one consumer task. `next` returns the values
// in order and nullopt once the channel has finished and is drained. The stream terminates when
// the producer finishes it, or when the consumer leaves (`cancel`, or its task is cancelled
// while waiting in `next`); `onTermination` runs once then, which is how a producer hears that
// nobody listens any more. Copies share one channel.
template <class T> class Channel {
public:
    // Whether a value sent makes an unread one worth nothing (a newer picture of the same kind).
    using Supersedes = std::function<bool(const T& sent, const T& unread)>;

    explicit Channel(ChannelBuffering buffering = ChannelBuffering::unbounded)
        : state_(std::make_shared<State>(buffering, nullptr)) {}
    // Keeps every value until it is read, unless a later one supersedes it: the newest of each
    // kind waits, the values of other kinds stay in order beside it.
    explicit Channel(Supersedes supersedes)
        : state_(std::make_shared<State>(ChannelBuffering::unbounded, std::move(supersedes))) {}

    // False when the channel has terminated; the value is dropped.
    bool send(T value) const {
        Waiter waiter;
        {
            std::lock_guard lock(state_->mutex);
            if (state_->finished || state_->terminated) {
                return false;
            }
            if (state_->buffering == ChannelBuffering::newest) {
                state_->buffer.clear();
            } else if (state_->supersedes) {
                std::erase_if(state_->buffer,
                              [&](const T& unread) { return state_->supersedes(value, unread); });
            }
            state_->buffer.push_back(std::move(value));
            waiter = std::move(state_->waiter);
        }
        waiter.resume();
        return true;
    }
    // The producer is done: the consumer reads what is buffered and then nullopt.
    void finish() const { state_->end(false); }
    // The consumer leaves: buffered values are dropped, senders are refused.
    void cancel() const { state_->end(true); }
    void onTermination(std::function<void()> handler) const {
        bool now = false;
        {
            std::lock_guard lock(state_->mutex);
            if (state_->terminationRan) {
                now = true;
            } else {
                state_->onTermination = std::move(handler);
            }
        }
        if (now && handler) {
            handler();
        }
    }

    Async<std::optional<T>> next() const {
        NextAwaiter awaiter{state_, std::nullopt};
        co_return co_await awaiter;
    }

    // For a producer that must go no faster than its consumer: resumes once every value sent so
    // far has been read, or the channel has ended, or the waiting task is cancelled. One producer
    // waits at a time.
    Async<void> drained() const {
        DrainAwaiter awaiter{state_, std::nullopt};
        co_await awaiter;
    }

private:
    struct Waiter {
        std::shared_ptr<detail::TaskCore> core;
        std::coroutine_handle<> handle;
        void resume() {
            if (core) {
                std::exchange(core, nullptr)->resume(handle);
            }
        }
    };
    struct State {
        State(ChannelBuffering b, Supersedes s)
            : buffering(b)
            , supersedes(std::move(s)) {}
        const ChannelBuffering buffering;
        const Supersedes supersedes;
        std::mutex mutex;
        std::deque<T> buffer;
        bool finished = false;   // no more values will come
        bool terminated = false; // the consumer left
        bool terminationRan = false;
        std::function<void()> onTermination;
        Waiter waiter;
        Waiter producer; // waiting in `drained`

        void end(bool consumerLeft) {
            Waiter w, p;
            std::function<void()> handler;
            {
                std::lock_guard lock(mutex);
                if (consumerLeft) {
                    terminated = true;
                    buffer.clear();
                }
                finished = true;
                if (!terminationRan) {
                    terminationRan = true;
                    handler = std::move(onTermination);
                }
                w = std::move(waiter);
                p = std::move(producer);
            }
            if (handler) {
                handler();
            }
            w.resume();
            p.resume();
        }
        void wakeProducer() {
            Waiter p;
            {
                std::lock_guard lock(mutex);
                p = std::move(producer);
            }
            p.resume();
        }
    };
    struct NextAwaiter {
        std::shared_ptr<State> state;
        std::optional<std::stop_callback<std::function<void()>>> onCancel;

        bool ready() const { return !state->buffer.empty() || state->finished; }
        bool await_ready() {
            std::lock_guard lock(state->mutex);
            return ready();
        }
        KORVANE_AWAIT_SUSPEND bool await_suspend(std::coroutine_handle<> h) {
            auto core = detail::TaskCore::requireCurrent();
            // Registered before taking the lock: it may run at once, and it takes the lock itself.
            onCancel.emplace(core->stopToken(), [s = state] { s->end(true); });
            std::lock_guard lock(state->mutex);
            if (ready()) {
                return false;
            }
            state->waiter = {std::move(core), h};
            return true;
        }
        std::optional<T> await_resume() {
            onCancel.reset();
            Waiter producer;
            std::optional<T> value;
            {
                std::lock_guard lock(state->mutex);
                if (state->buffer.empty()) {
                    return std::nullopt;
                }
                value.emplace(std::move(state->buffer.front()));
                state->buffer.pop_front();
                if (state->buffer.empty()) {
                    producer = std::move(state->producer);
                }
            }
            producer.resume();
            return value;
        }
    };
    struct DrainAwaiter {
        std::shared_ptr<State> state;
        std::optional<std::stop_callback<std::function<void()>>> onCancel;

        bool ready() const { return state->buffer.empty() || state->finished; }
        bool await_ready() {
            std::lock_guard lock(state->mutex);
            return ready();
        }
        KORVANE_AWAIT_SUSPEND bool await_suspend(std::coroutine_handle<> h) {
            auto core = detail::TaskCore::requireCurrent();
            // A cancelled producer stops waiting; the channel itself stays as it is.
            onCancel.emplace(core->stopToken(), [s = state] { s->wakeProducer(); });
            std::lock_guard lock(state->mutex);
            if (ready() || core->stopToken().stop_requested()) {
                return false;
            }
            state->producer = {std::move(core), h};
            return true;
        }
        void await_resume() { onCancel.reset(); }
    };

    std::shared_ptr<State> state_;
};

// A channel fed by its own producer task, which is cancelled as soon as the consumer leaves
// (calls `cancel`, is cancelled while waiting, or drops the stream). The channel finishes when the
// producer returns.
template <class T> class Stream {
public:
    template <class F>
    static Stream make(Executor& executor, F producer,
                       ChannelBuffering buffering = ChannelBuffering::unbounded) {
        Channel<T> channel(buffering);
        auto task = spawn(executor, [channel, producer = std::move(producer)]() mutable -> Async<void> {
            std::exception_ptr failure;
            try {
                co_await producer(channel);
            } catch (...) {
                // Kept until the stream has ended: the consumer only sees the end, so a producer's
                // failure has no one else to go to, and a producer cancelled because its consumer
                // left ends the stream the same way, then ends as cancelled below.
                failure = std::current_exception();
            }
            channel.finish();
            if (isCancellation(failure)) {
                std::rethrow_exception(failure);
            }
        });
        channel.onTermination([task] { task.cancel(); });
        return Stream(channel, task);
    }

    Stream(Stream&& other) noexcept
        : channel_(std::exchange(other.channel_, std::nullopt))
        , producer_(std::move(other.producer_)) {}
    Stream& operator=(Stream&& other) noexcept {
        if (this != &other) {
            if (channel_) {
                channel_->cancel();
            }
            channel_ = std::exchange(other.channel_, std::nullopt);
            producer_ = std::move(other.producer_);
        }
        return *this;
    }
    ~Stream() {
        if (channel_) {
            channel_->cancel();
        }
    }

    Async<std::optional<T>> next() const { return channel_->next(); }
    void cancel() const { channel_->cancel(); }
    const Task<void>& producer() const { return producer_; }

private:
    Stream(Channel<T> channel, Task<void> producer)
        : channel_(std::move(channel))
        , producer_(std::move(producer)) {}
    std::optional<Channel<T>> channel_;
    Task<void> producer_;
};

// The consuming end of a channel whose producer may end it with an error: the producer sends
// values, and at most one error as its last item. `next` answers the values in order, none at the
// end, and throws the error once, after which the stream is over. Letting go of the stream (or
// `cancel`) cancels the channel, which tells the producer through its `onTermination`.
template <class T> class ThrowingStream {
public:
    // What travels through the channel: a value, or the error the stream ends with.
    using Item = std::variant<T, std::exception_ptr>;
    // Whether a value sent makes an unread one worth nothing; none: every value waits.
    using Supersedes = std::function<bool(const T& sent, const T& unread)>;

    // The channel a producer sends through: without a rule it keeps every value, with one only
    // the values no later one superseded (the newest of each kind). The error always stays.
    static Channel<Item> channel(Supersedes supersedes = nullptr) {
        if (!supersedes) {
            return Channel<Item>(ChannelBuffering::unbounded);
        }
        return Channel<Item>([supersedes = std::move(supersedes)](const Item& sent, const Item& unread) {
            const T* newer = std::get_if<T>(&sent);
            const T* older = std::get_if<T>(&unread);
            return newer && older && supersedes(*newer, *older);
        });
    }

    explicit ThrowingStream(Channel<Item> channel)
        : channel_(std::move(channel)) {}
    ThrowingStream(ThrowingStream&& other) noexcept
        : channel_(std::exchange(other.channel_, std::nullopt)) {}
    ThrowingStream& operator=(ThrowingStream&& other) noexcept {
        if (this != &other) {
            cancel();
            channel_ = std::exchange(other.channel_, std::nullopt);
        }
        return *this;
    }
    ~ThrowingStream() { cancel(); }

    Async<std::optional<T>> next() {
        if (!channel_) {
            co_return std::nullopt;
        }
        std::optional<Item> item = co_await channel_->next();
        if (!item) {
            co_return std::nullopt;
        }
        if (auto* error = std::get_if<std::exception_ptr>(&*item)) {
            cancel();
            std::rethrow_exception(*error);
        }
        co_return std::get<T>(std::move(*item));
    }
    void cancel() {
        if (channel_) {
            std::exchange(channel_, std::nullopt)->cancel();
        }
    }

private:
    std::optional<Channel<Item>> channel_;
};

} // namespace korvane
