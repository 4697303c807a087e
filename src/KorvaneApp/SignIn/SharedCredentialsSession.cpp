#include "KorvaneApp/SignIn/SharedCredentialsSession.h"

#include "Concurrency/ContinuousClock.h"
#include "Concurrency/WorkerPool.h"
#include "KorvaneHome/files/POSIX.h"

#include <exception>
#include <utility>

namespace korvane {

SharedCredentialsSession::SharedCredentialsSession(CredentialsStore store, Options options)
    : store_(std::move(store))
    , clock_(options.clock ? *options.clock : ContinuousClock::shared())
    , period_(options.period)
    , betweenSignatureAndRead_(std::move(options.betweenSignatureAndRead)) {}

std::shared_ptr<SharedCredentialsSession> SharedCredentialsSession::make(CredentialsStore store) {
    return make(std::move(store), Options{});
}

Async<std::shared_ptr<SharedCredentialsSession>>
SharedCredentialsSession::makeOffThread(CredentialsStore store) {
    return makeOffThread(std::move(store), Options{});
}

std::shared_ptr<SharedCredentialsSession> SharedCredentialsSession::make(CredentialsStore store,
                                                                         Options options) {
    std::shared_ptr<SharedCredentialsSession> session(
        new SharedCredentialsSession(std::move(store), std::move(options)));
    session->reloadBlocking();
    return session;
}

Async<std::shared_ptr<SharedCredentialsSession>>
SharedCredentialsSession::makeOffThread(CredentialsStore store, Options options) {
    auto job = [store = std::move(store), options = std::move(options)]() mutable {
        return make(std::move(store), std::move(options));
    };
    co_return co_await WorkerPool::shared().run(std::move(job));
}

SharedCredentialsSession::~SharedCredentialsSession() {
    // The watcher holds the session weakly; it ends at its next wake-up at the latest.
    watcher_.cancel();
}

std::optional<SharedCredentialsSession::FileSignature>
SharedCredentialsSession::takeSignature(const std::string& path) {
    try {
        const POSIX::FileStatus status = POSIX::fileStatus(path, true);
        return FileSignature{status.modifiedNanoseconds, status.size, status.inode};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool SharedCredentialsSession::reloadBlocking() {
    // The signature is taken before the file is read. Read first, a replacement in between (the
    // command-line tool signing out) would store the new file's signature beside the old pair,
    // and the watcher would never look again. This way a replacement in between only makes the
    // next poll read the file once more.
    std::optional<FileSignature> signature = takeSignature(store_.path());
    if (betweenSignatureAndRead_) {
        betweenSignatureAndRead_();
    }
    std::optional<StoredCredentials> loaded;
    std::optional<std::string> failure;
    try {
        loaded = store_.load();
    } catch (const CredentialsError& error) {
        failure = error.message();
    } catch (const std::exception&) {
        loaded.reset();
    }
    std::lock_guard lock(lock_);
    signature_ = std::move(signature);
    readFailure_ = std::move(failure);
    if (loaded == current_) {
        return false;
    }
    current_ = std::move(loaded);
    return true;
}

std::optional<std::string> SharedCredentialsSession::readFailure() const {
    std::lock_guard lock(lock_);
    return readFailure_;
}

Async<bool> SharedCredentialsSession::reload() {
    auto job = [self = shared_from_this()] { return self->reloadBlocking(); };
    co_return co_await WorkerPool::shared().run(std::move(job));
}

std::optional<StoredCredentials> SharedCredentialsSession::current() const {
    std::lock_guard lock(lock_);
    return current_;
}

std::optional<SharedCredentialsSession::FileSignature> SharedCredentialsSession::signature() const {
    std::lock_guard lock(lock_);
    return signature_;
}

std::optional<std::string> SharedCredentialsSession::accessToken() const {
    std::lock_guard lock(lock_);
    if (!current_) {
        return std::nullopt;
    }
    return current_->token;
}

std::optional<std::string> SharedCredentialsSession::refreshToken() const {
    std::lock_guard lock(lock_);
    if (!current_) {
        return std::nullopt;
    }
    return current_->refreshToken;
}

std::optional<std::string> SharedCredentialsSession::userId() const {
    std::lock_guard lock(lock_);
    return userId_;
}

void SharedCredentialsSession::setUserId(std::optional<std::string> userId) {
    std::lock_guard lock(lock_);
    userId_ = std::move(userId);
}

void SharedCredentialsSession::startWatching(Listener listener) {
    Task<void> previous;
    std::uint64_t round = 0;
    {
        std::lock_guard lock(lock_);
        listener_ = std::move(listener);
        round = ++watching_;
        previous = std::move(watcher_);
    }
    previous.cancel();
    // Every step between two sleeps may block on the file system: the whole loop lives on the
    // worker pool and never touches the main executor.
    Task<void> watcher = spawn(WorkerPool::shared().executor(),
                               [weak = weak_from_this(), &clock = clock_, period = period_,
                                round]() -> Async<void> { co_await watch(weak, clock, period, round); });
    bool stale = false;
    {
        std::lock_guard lock(lock_);
        // A later start or a stop overtook this one while the lock was free.
        stale = round != watching_;
        if (!stale) {
            watcher_ = watcher;
        }
    }
    if (stale) {
        watcher.cancel();
    }
}

void SharedCredentialsSession::stopWatching() {
    Task<void> watcher;
    Listener dropped;
    {
        std::lock_guard lock(lock_);
        ++watching_;
        watcher = std::move(watcher_);
        dropped = std::move(listener_);
        listener_ = nullptr;
    }
    watcher.cancel();
}

Async<void> SharedCredentialsSession::watch(std::weak_ptr<SharedCredentialsSession> weak, Clock& clock,
                                            Clock::Duration period, std::uint64_t round) {
    for (;;) {
        if (isCancelled()) {
            co_return;
        }
        // A sleep cut short by a stop ends the watcher here: going on as after a normal wake-up
        // would let a stopped watcher report once more.
        if (co_await clock.sleepReporting(period) == SleepEnd::cancelled || isCancelled()) {
            co_return;
        }
        // Held only for this round: a released session ends its watcher within one period.
        std::shared_ptr<SharedCredentialsSession> self = weak.lock();
        if (!self) {
            co_return;
        }
        if (takeSignature(self->store_.path()) == self->signature()) {
            continue;
        }
        if (!self->reloadBlocking()) {
            // The same pair rewritten, or only another environment's entry changed.
            continue;
        }
        std::optional<StoredCredentials> pair;
        Listener listener;
        {
            std::lock_guard lock(self->lock_);
            if (round != self->watching_) {
                co_return;
            }
            pair = self->current_;
            listener = self->listener_;
        }
        if (listener && !isCancelled()) {
            listener(pair);
        }
    }
}

} // namespace korvane
