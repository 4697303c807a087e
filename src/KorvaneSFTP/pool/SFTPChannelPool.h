#pragma once

#include "Concurrency/Attempt.h"
#include "Concurrency/CancellationCallback.h"
#include "Concurrency/CancellationError.h"
#include "Concurrency/Continuation.h"
#include "Concurrency/TaskGroup.h"
#include "Concurrency/TaskScope.h"
#include "Concurrency/ThreadPool.h"
#include "KorvaneSFTP/SFTPTransportError.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace korvane {

// The SFTP channels of one SSH connection, lent out one at a time so that each upload has a
// channel of its own. Uploads that find no idle channel wait in arrival order. The pool follows a
// target count (the "photos at a time" setting) while uploads go on, and forgets everything when
// the connection goes. It never touches the network: channels are opened by the opener of the
// current connection and closed by the closer.
//
// `Channel` needs only identity: a std::shared_ptr, compared by address. One lock guards the state;
// it is held only for the short decisions, never while resuming a caller or running the opener
// or the closer.
template <class Channel> class SFTPChannelPool {
public:
    using Opener = std::function<Async<Channel>()>;
    using Closer = std::function<Async<void>(Channel)>;

    // What a returned channel leads to.
    enum class ReleaseKind { hand, none, retire };

    struct ResizeResult {
        int channels = 0;      // channels held afterwards
        bool inactive = false; // the pool had no connection: only the target was kept
    };

    // `background` runs the closing of retired channels, which nobody waits for.
    SFTPChannelPool(int channelCount, Closer closer, Executor& background = ThreadPool::shared())
        : closer_(std::move(closer))
        , background_(background) {
        state_.channelCount = std::max(1, channelCount);
    }
    SFTPChannelPool(const SFTPChannelPool&) = delete;
    SFTPChannelPool& operator=(const SFTPChannelPool&) = delete;

    // Active from here on, with the channels just opened on a new connection and the opener for it.
    void activate(std::vector<Channel> channels, Opener opener) {
        std::lock_guard lock(mutex_);
        ++state_.generation;
        state_.channels = channels;
        state_.available = std::move(channels);
        state_.opening = 0;
        state_.opener = std::move(opener);
    }

    // A channel for the caller's use until `release`. Fails with notConnected when the pool is
    // inactive or holds no channel and opens none, and with CancellationError when the caller is
    // cancelled while it waits (an idle channel is still handed to a cancelled caller).
    Async<Channel> acquire() {
        // An idle channel is taken at once, without suspending the caller.
        if (auto idle = takeIdle()) {
            co_return std::move(*idle);
        }
        const std::uint64_t id = nextWaiter_.fetch_add(1);
        std::optional<CancellationCallback> link;
        co_return co_await withContinuation<Channel>([&](Continuation<Channel> continuation) {
            std::optional<Channel> channel;
            std::exception_ptr failure;
            bool waiting = false;
            {
                std::lock_guard lock(mutex_);
                if (!isServing()) {
                    failure = std::make_exception_ptr(SFTPTransportError::notConnected());
                } else if (channel = popIdle(); !channel) {
                    if (isCancelled()) {
                        failure = std::make_exception_ptr(CancellationError());
                    } else {
                        state_.waiters.push_back({id, continuation});
                        waiting = true;
                    }
                }
            }
            if (channel) {
                continuation.resume(std::move(*channel));
            } else if (failure) {
                continuation.resumeThrowing(failure);
            } else if (waiting) {
                link.emplace(currentTask(), [this, id] { cancelWaiter(id); });
            }
        });
    }

    // Hands a channel back; never fails and never waits.
    void release(const Channel& channel) {
        std::optional<Waiter> handTo;
        bool retire = false;
        {
            std::lock_guard lock(mutex_);
            decide(channel, handTo, retire);
        }
        act(channel, handTo, retire);
    }

    // The cancellation of a waiting `acquire`.
    void cancelWaiter(std::uint64_t id) {
        std::optional<Waiter> removed;
        {
            std::lock_guard lock(mutex_);
            auto it = std::find_if(state_.waiters.begin(), state_.waiters.end(),
                                   [id](const Waiter& w) { return w.id == id; });
            if (it != state_.waiters.end()) {
                removed = std::move(*it);
                state_.waiters.erase(it);
            }
        }
        if (removed) {
            removed->continuation.resumeThrowing(std::make_exception_ptr(CancellationError()));
        }
    }

    // Takes a channel that broke out of the pool for good, lent out or idle, and closes it; one
    // that is not the pool's is left alone. While the pool is active and below its target, one
    // more channel counts as being opened at once, so that callers wait for it rather than find
    // the pool empty: answers the generation for `openOwed`, which opens it.
    std::optional<std::uint64_t> discard(const Channel& channel) {
        std::optional<std::uint64_t> owed;
        {
            std::lock_guard lock(mutex_);
            if (!holds(channel)) {
                return std::nullopt;
            }
            eraseChannel(channel);
            std::erase(state_.available, channel);
            if (state_.opener && int(state_.channels.size()) + state_.opening < state_.channelCount) {
                ++state_.opening;
                owed = state_.generation;
            }
        }
        closeInBackground(channel);
        return owed;
    }

    // Opens the channel `discard` counted for `generation`, unless the pool was drained or made
    // anew since. Fails with the opener's failure, which callers left waiting on a pool that
    // now holds no channel and opens none fail with too.
    Async<void> openOwed(std::uint64_t generation) {
        Opener opener;
        {
            std::lock_guard lock(mutex_);
            if (state_.generation != generation || !state_.opener) {
                co_return;
            }
            opener = state_.opener;
        }
        auto opened = co_await attempt(opener());
        {
            std::lock_guard lock(mutex_);
            if (state_.generation == generation) {
                state_.opening -= 1;
            }
        }
        if (opened.ok()) {
            admit(std::move(opened).value(), generation);
            co_return;
        }
        failStranded(opened.error());
        std::rethrow_exception(opened.error());
    }

    // Inactive and empty from here on; answers every channel it held, lent out or idle, for the
    // caller to close. Waiting callers fail with notConnected.
    std::vector<Channel> drain() {
        std::vector<Channel> held;
        std::vector<Waiter> waiters;
        {
            std::lock_guard lock(mutex_);
            ++state_.generation;
            state_.opener = nullptr;
            held.swap(state_.channels);
            state_.available.clear();
            waiters.swap(state_.waiters);
        }
        for (auto& w : waiters) {
            w.continuation.resumeThrowing(std::make_exception_ptr(SFTPTransportError::notConnected()));
        }
        return held;
    }

    // Sets the target (at least 1) and, when active, retires idle channels above it at once and
    // opens the missing ones together. Fails with the opener's first failure; the channels that
    // did open stay.
    Async<ResizeResult> resize(int count) { return adjust(std::max(1, count), 0); }

    // Opens channels, when active, until the pool holds `count` of them or its target, whichever
    // is less, leaving the target as it is; fails as `resize` does.
    Async<ResizeResult> topUp(int count) { return adjust(std::nullopt, count); }

    // Sets the target (at least 1) alone, opening and retiring nothing: the next resize acts on it.
    void setTarget(int count) {
        std::lock_guard lock(mutex_);
        state_.channelCount = std::max(1, count);
    }

    // Reads under the lock.
    int channelCount() const {
        std::lock_guard lock(mutex_);
        return state_.channelCount;
    }
    std::vector<Channel> channels() const {
        std::lock_guard lock(mutex_);
        return state_.channels;
    }
    bool isActive() const {
        std::lock_guard lock(mutex_);
        return bool(state_.opener);
    }
    int channelCountHeld() const {
        std::lock_guard lock(mutex_);
        return int(state_.channels.size());
    }
    // For tests: how many callers wait and how many channels are idle.
    std::size_t waiterCount() const {
        std::lock_guard lock(mutex_);
        return state_.waiters.size();
    }
    std::vector<Channel> available() const {
        std::lock_guard lock(mutex_);
        return state_.available;
    }

private:
    // Sets the target when given one (retiring idle channels above it), then opens what is
    // missing up to the target, or up to `limit` channels held when no target is given.
    Async<ResizeResult> adjust(std::optional<int> target, int limit) {
        Opener opener;
        std::uint64_t generation = 0;
        int toOpen = 0;
        std::vector<Channel> retired;
        {
            std::lock_guard lock(mutex_);
            if (target) {
                state_.channelCount = *target;
            }
            if (!state_.opener) {
                co_return ResizeResult{0, true};
            }
            while (int(state_.channels.size()) > state_.channelCount && !state_.available.empty()) {
                Channel last = state_.available.back();
                state_.available.pop_back();
                eraseChannel(last);
                retired.push_back(std::move(last));
            }
            const int wanted = target ? state_.channelCount : std::min(limit, state_.channelCount);
            const int needed = wanted - int(state_.channels.size());
            toOpen = needed - state_.opening;
            if (toOpen >= 1) {
                state_.opening = needed;
            }
            opener = state_.opener;
            generation = state_.generation;
        }
        for (auto& channel : retired) {
            closeInBackground(channel);
        }
        if (toOpen < 1) {
            co_return ResizeResult{channelCountHeld(), false};
        }

        TaskGroup<Channel> group;
        for (int i = 0; i < toOpen; ++i) {
            group.spawn([opener]() -> Async<Channel> { co_return co_await opener(); });
        }
        auto outcome = co_await group.waitAllKeepingErrors();
        {
            std::lock_guard lock(mutex_);
            if (state_.generation == generation) {
                state_.opening -= toOpen;
            }
        }
        for (auto& channel : outcome.values) {
            admit(channel, generation);
        }
        if (!outcome.errors.empty()) {
            failStranded(outcome.errors.front());
            std::rethrow_exception(outcome.errors.front());
        }
        co_return ResizeResult{channelCountHeld(), false};
    }

    struct Waiter {
        std::uint64_t id = 0;
        Continuation<Channel> continuation;
    };
    struct State {
        int channelCount = 1;
        std::vector<Channel> channels;
        std::vector<Channel> available;
        std::vector<Waiter> waiters;
        int opening = 0;
        std::uint64_t generation = 0;
        Opener opener;
    };

    // A channel just opened for `generation` joins the pool, or is closed when the pool has moved
    // on meanwhile.
    void admit(const Channel& channel, std::uint64_t generation) {
        std::optional<Waiter> handTo;
        bool retire = false;
        bool stale = false;
        {
            std::lock_guard lock(mutex_);
            if (state_.generation == generation) {
                state_.channels.push_back(channel);
                decide(channel, handTo, retire);
            } else {
                stale = true;
            }
        }
        if (stale) {
            closeInBackground(channel);
        } else {
            act(channel, handTo, retire);
        }
    }
    // Active, with a channel to lend or one on its way; under the lock.
    bool isServing() const { return state_.opener && (!state_.channels.empty() || state_.opening > 0); }
    // Callers waiting on an active pool that has no channel left and opens none would wait for
    // ever: they fail with what kept the channels from opening.
    void failStranded(const std::exception_ptr& failure) {
        std::vector<Waiter> stranded;
        {
            std::lock_guard lock(mutex_);
            if (!state_.opener || isServing()) {
                return;
            }
            stranded.swap(state_.waiters);
        }
        for (auto& w : stranded) {
            w.continuation.resumeThrowing(failure);
        }
    }

    std::optional<Channel> takeIdle() {
        std::lock_guard lock(mutex_);
        if (!state_.opener || state_.channels.empty()) {
            return std::nullopt;
        }
        return popIdle();
    }
    // The channel idle longest, if any; under the lock.
    std::optional<Channel> popIdle() {
        if (state_.available.empty()) {
            return std::nullopt;
        }
        Channel channel = state_.available.front();
        state_.available.erase(state_.available.begin());
        return channel;
    }
    bool holds(const Channel& channel) const {
        return std::find(state_.channels.begin(), state_.channels.end(), channel) != state_.channels.end();
    }
    void eraseChannel(const Channel& channel) {
        auto it = std::find(state_.channels.begin(), state_.channels.end(), channel);
        if (it != state_.channels.end()) {
            state_.channels.erase(it);
        }
    }
    // Under the lock: what happens to a channel that comes back (or has just been opened).
    void decide(const Channel& channel, std::optional<Waiter>& handTo, bool& retire) {
        if (!holds(channel)) {
            return;
        }
        if (int(state_.channels.size()) > state_.channelCount) {
            eraseChannel(channel);
            retire = true;
            return;
        }
        if (!state_.waiters.empty()) {
            handTo = std::move(state_.waiters.front());
            state_.waiters.erase(state_.waiters.begin());
            return;
        }
        state_.available.push_back(channel);
    }
    void act(const Channel& channel, std::optional<Waiter>& handTo, bool retire) {
        if (handTo) {
            handTo->continuation.resume(channel);
        } else if (retire) {
            closeInBackground(channel);
        }
    }
    void closeInBackground(Channel channel) {
        retiring_.spawn(background_, [closer = closer_, channel = std::move(channel)]() -> Async<void> {
            co_await closer(channel);
        });
    }

    mutable std::mutex mutex_;
    State state_;
    Closer closer_;
    Executor& background_;
    std::atomic<std::uint64_t> nextWaiter_{1};
    // The closing of retired channels, which nobody waits for; called off with the pool.
    TaskScope retiring_;
};

} // namespace korvane
