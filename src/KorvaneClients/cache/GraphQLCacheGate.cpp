/*
 * Decides when cached records may be read, by tracking the declared account, the owner of the
 * stored records and a generation number. A reset closes the gate and raises the generation; a
 * wipe then clears the store, and `bindIfCurrent` reopens the gate if no other reset has come in
 * between. `lock_` guards the mutable state, and the methods ending in `Locked` expect it to be
 * held.
 */
#include "KorvaneClients/cache/GraphQLCacheGate.h"

#include "Concurrency/Attempt.h"
#include "Concurrency/Cleanup.h"
#include "Concurrency/Task.h"
#include "Concurrency/ThreadPool.h"
#include "KorvaneClients/graphql/GraphQLStore.h"

namespace korvane {

GraphQLCacheGate::GraphQLCacheGate(std::optional<GraphQLCacheFiles> files, std::optional<std::string> owner,
                                   Executor* wipeExecutor)
    : files_(std::move(files))
    , wipeExecutor_(wipeExecutor ? wipeExecutor : &ThreadPool::shared())
    , owner_(std::move(owner)) {}

std::uint64_t GraphQLCacheGate::resetLocked() {
    ++generation_;
    answered_.clear();
    owner_.reset();
    ready_ = false;
    // The owner marker goes before the wipe starts, so a wipe cut short does not leave old records
    // on disk under a valid owner.
    if (files_) {
        files_->removeOwner();
    }
    return generation_;
}

void GraphQLCacheGate::failLocked() {
    // Nothing sets this back to false, and both `declare` and `bindIfCurrent` check it, so no
    // later account or finished wipe reopens the gate.
    failed_ = true;
    ready_ = false;
    owner_.reset();
    if (files_) {
        files_->removeOwner();
    }
}

void GraphQLCacheGate::fail() {
    std::lock_guard lock(lock_);
    failLocked();
}

void GraphQLCacheGate::declare(std::optional<std::string> account, std::shared_ptr<GraphQLStore> store) {
    DeclaredAccount next = DeclaredAccount::of(std::move(account));
    std::uint64_t generation;
    {
        std::lock_guard lock(lock_);
        if (declared_ == next) {
            return;
        }
        declared_ = next;
        // A matching owner means the records are already this account's, so they are kept and the
        // generation stays. With owner "a" at the start, declaring "a" opens at generation 0;
        // declaring "b" next raises it to 1 and wipes. Signing out always takes the wipe.
        if (next.state == DeclaredAccount::State::account && owner_ == next.identifier && !failed_) {
            ready_ = true;
            return;
        }
        generation = resetLocked();
    }
    // Started after the lock is released: the wipe takes `lock_` again in `bindIfCurrent` or
    // `fail`, and the mutex is not recursive.
    startWipe(std::move(store), generation, std::move(next));
}

void GraphQLCacheGate::resetAndRebind(std::shared_ptr<GraphQLStore> store) {
    std::uint64_t generation;
    DeclaredAccount account;
    {
        std::lock_guard lock(lock_);
        generation = resetLocked();
        // The account is copied under the same lock as the reset, so the generation and the
        // account handed to the wipe belong together.
        account = declared_;
    }
    startWipe(std::move(store), generation, std::move(account));
}

void GraphQLCacheGate::startWipe(std::shared_ptr<GraphQLStore> store, std::uint64_t generation,
                                 DeclaredAccount account) {
    wiping_.spawn(*wipeExecutor_,
                  [self = shared_from_this(), store = std::move(store), generation,
                   account = std::move(account)]() -> Async<void> {
                      co_await self->wipeAndBind(store, generation, account);
                  });
}

void GraphQLCacheGate::bindIfCurrent(std::uint64_t generation, const DeclaredAccount& account) {
    std::lock_guard lock(lock_);
    // If generation 5's wipe ends after a reset to 6, it binds nothing and the wipe for 6 opens
    // the gate. With no account declared yet, the gate stays shut after a wipe until `declare` is
    // called.
    if (generation_ != generation || failed_ || account.state == DeclaredAccount::State::notDeclared) {
        return;
    }
    if (account.state == DeclaredAccount::State::account) {
        if (files_) {
            try {
                files_->writeOwner(account.identifier);
            } catch (const std::exception&) {
                // Without a marker the database is dropped at the next start; nothing is served
                // to the wrong account either way.
            }
        }
        owner_ = account.identifier;
    } else {
        owner_.reset();
    }
    // Signed out also opens the gate, with no owner and no marker written.
    ready_ = true;
}

Async<void> GraphQLCacheGate::wipeAndBind(std::shared_ptr<GraphQLStore> store, std::uint64_t generation,
                                          DeclaredAccount account) {
    const bool cleared = (co_await attempt(store->clear())).ok();
    if (cleared) {
        bindIfCurrent(generation, account);
    } else {
        // The generation is not consulted: a failed clear closes the gate even if a newer reset
        // has overtaken this wipe.
        fail();
    }
}

Async<void> GraphQLCacheGate::resetAndWipe(std::shared_ptr<GraphQLStore> store) {
    std::uint64_t generation;
    DeclaredAccount account;
    {
        std::lock_guard lock(lock_);
        generation = resetLocked();
        account = declared_;
    }
    // Unlike `declare` and `resetAndRebind`, this clears within the caller's own wait. The
    // callback closes the gate on an error, which then goes on to the caller, so the bind below
    // runs only after a successful clear.
    co_await withCleanup([&] { return store->clear(); },
                         [this](const std::exception_ptr& failure) {
                             if (failure) {
                                 fail();
                             }
                         });
    bindIfCurrent(generation, account);
}

bool GraphQLCacheGate::canRead(const GraphQLOperation& operation, GraphQLFetchBehaviour behaviour,
                               std::uint64_t generation) const {
    std::lock_guard lock(lock_);
    if (!ready_ || generation != generation_) {
        return false;
    }
    // This behaviour also asks the network, so it may show records kept from before this run. The
    // others need an answer marked in the current generation; a reset from 7 to 8 empties those
    // marks, and requests begun in 7 read nothing.
    if (behaviour.isCacheAndNetwork()) {
        return true;
    }
    return answered_.contains(operation.identity());
}

void GraphQLCacheGate::markAnswered(const GraphQLOperation& operation, std::uint64_t generation) {
    std::lock_guard lock(lock_);
    // A late answer from before a reset must not vouch for records that the reset has wiped.
    if (generation == generation_) {
        answered_.insert(operation.identity());
    }
}

std::uint64_t GraphQLCacheGate::generation() const {
    std::lock_guard lock(lock_);
    return generation_;
}

bool GraphQLCacheGate::isReady() const {
    std::lock_guard lock(lock_);
    return ready_;
}

bool GraphQLCacheGate::hasFailed() const {
    std::lock_guard lock(lock_);
    return failed_;
}

std::optional<std::string> GraphQLCacheGate::owner() const {
    std::lock_guard lock(lock_);
    return owner_;
}

DeclaredAccount GraphQLCacheGate::declaredAccount() const {
    std::lock_guard lock(lock_);
    return declared_;
}

} // namespace korvane
