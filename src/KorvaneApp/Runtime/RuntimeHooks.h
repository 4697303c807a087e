#pragma once

#include "Concurrency/Channel.h"
#include "Concurrency/Clock.h"
#include "Concurrency/ContinuousClock.h"
#include "Concurrency/GuiThread.h"
#include "Concurrency/Lifetime.h"
#include "Concurrency/Task.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <typeindex>
#include <vector>

namespace korvane {

class KorvaneLogger;

// The slow-disposer report of a runtime's logger: one warn record, no further fields.
std::function<void()> logSlowDisposer(std::shared_ptr<const KorvaneLogger> logger);

// What one run attaches to itself: components found by their type, account observers, and
// disposers that run once at take-down, newest first, each waited for at most `disposerLimit`.
// Everything here is GUI-thread state. `User` is the account type the observers are told of.
// Held by shared_ptr: the take-down task keeps the hooks alive until it has finished.
template <class User> class BasicRuntimeHooks : public std::enable_shared_from_this<BasicRuntimeHooks<User>> {
public:
    using Disposer = std::function<Async<void>()>;
    using AccountObserver = std::function<void(const std::optional<User>&)>;

    static std::shared_ptr<BasicRuntimeHooks> make(std::function<void()> onSlowDisposer,
                                                   Clock& clock = ContinuousClock::shared()) {
        return std::shared_ptr<BasicRuntimeHooks>(new BasicRuntimeHooks(std::move(onSlowDisposer), clock));
    }

    // The run's component of type C, made by `make()` the first time. Once the take-down has
    // begun, a new component is returned but not kept.
    template <class C, class Make> std::shared_ptr<C> component(Make&& make) {
        GuiThread::assertIsolated("RuntimeHooks");
        auto key = std::type_index(typeid(C));
        if (auto found = components_.find(key); found != components_.end()) {
            return std::static_pointer_cast<C>(found->second);
        }
        std::shared_ptr<C> made = std::forward<Make>(make)();
        if (!disposal_) {
            components_[key] = made;
        }
        return made;
    }

    // Dropped without a word once the take-down has begun.
    void observeAccount(AccountObserver observer) {
        GuiThread::assertIsolated("RuntimeHooks");
        if (disposal_) {
            return;
        }
        accountObservers_.push_back(std::move(observer));
    }
    // Tells the observers in the order they were added; nobody once the take-down has begun.
    void tellAccountObservers(const std::optional<User>& user) {
        GuiThread::assertIsolated("RuntimeHooks");
        if (disposal_) {
            return;
        }
        auto observers = accountObservers_;
        for (auto& observer : observers) {
            observer(user);
        }
    }

    void addDisposer(Disposer disposer) {
        GuiThread::assertIsolated("RuntimeHooks");
        if (finished_) {
            // Too late to be waited for: run it on its own, the hooks held until it has ended.
            lifetime_.spawn([self = this->shared_from_this(),
                             disposer = std::move(disposer)]() -> Async<void> { co_await disposer(); });
            return;
        }
        disposers_.push_back(std::move(disposer));
    }

    // Runs the take-down once and returns when it has completed. Later calls only wait for the
    // same take-down; their final step never runs. The final step is waited for within the same
    // limit as a disposer: a service stop hung on a dead peer must not keep the application from
    // quitting.
    Async<void> dispose(std::function<Async<void>()> finalStep) {
        GuiThread::assertIsolated("RuntimeHooks");
        if (!disposal_) {
            accountObservers_.clear();
            disposal_ = lifetime_.spawn(
                [self = this->shared_from_this(), finalStep = std::move(finalStep)]() -> Async<void> {
                    co_await self->runDisposers();
                    self->components_.clear();
                    co_await self->runDisposer(std::move(finalStep));
                    co_await self->runDisposers();
                    self->finished_ = true;
                });
        }
        Task<void> disposal = *disposal_;
        co_await disposal;
    }

    bool isDisposing() const { return disposal_.has_value(); }
    bool finished() const { return finished_; }
    Clock::Duration disposerLimit() const { return disposerLimit_; }

private:
    BasicRuntimeHooks(std::function<void()> onSlowDisposer, Clock& clock)
        : onSlowDisposer_(std::move(onSlowDisposer))
        , clock_(clock) {}

    Async<void> runDisposers() {
        while (!disposers_.empty()) {
            Disposer disposer = std::move(disposers_.back());
            disposers_.pop_back();
            co_await runDisposer(std::move(disposer));
        }
    }

    // The disposer runs as its own task; whichever comes first, its end or the limit, decides.
    // A slow one is reported and left running, neither cancelled nor waited for any further.
    Async<void> runDisposer(Disposer disposer) {
        Executor& main = GuiThread::executor();
        Channel<bool> ended;
        auto worker = spawn(main, [disposer = std::move(disposer)]() -> Async<void> { co_await disposer(); });
        lifetime_.spawn([worker, ended]() -> Async<void> {
            try {
                co_await worker;
            } catch (...) {
                // Disposal ends the program's work; a failure in it, or its cancellation, has no
                // one left to tell, and its end must still be told.
            }
            ended.send(true);
        });
        auto timer = spawn(main, [clock = &clock_, limit = disposerLimit_, ended]() -> Async<void> {
            co_await clock->sleepReporting(limit);
            if (!isCancelled()) {
                ended.send(false);
            }
        });
        std::optional<bool> first = co_await ended.next();
        timer.cancel();
        ended.finish();
        if (first == false && onSlowDisposer_) {
            onSlowDisposer_();
        }
    }

    std::map<std::type_index, std::shared_ptr<void>> components_;
    std::vector<Disposer> disposers_;
    std::vector<AccountObserver> accountObservers_;
    std::optional<Task<void>> disposal_;
    bool finished_ = false;
    Clock::Duration disposerLimit_ = std::chrono::seconds(10);
    std::function<void()> onSlowDisposer_;
    Clock& clock_;
    Lifetime lifetime_;
};

} // namespace korvane
