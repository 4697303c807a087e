#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/TaskScope.h"
#include "KorvaneClients/graphql/GraphQLCachePolicy.h"
#include "KorvaneClients/graphql/GraphQLOperation.h"
#include "KorvaneCore/cache/GraphQLCacheFiles.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace korvane {

class Executor;
class GraphQLStore;

// The account whose records the cache may serve, as the application declared it.
struct DeclaredAccount {
    enum class State { notDeclared, signedOut, account };

    State state = State::notDeclared;
    std::string identifier; // for `account`

    static DeclaredAccount of(std::optional<std::string> account) {
        return account ? DeclaredAccount{State::account, std::move(*account)}
                       : DeclaredAccount{State::signedOut, {}};
    }
    bool operator==(const DeclaredAccount&) const = default;
};

// Binds a response cache to one account. Every reset (a changed account, a mutation, a clear)
// closes the gate and raises the generation, so that wipes, writes and marks begun before it are
// ignored when they finish. The lock is never held across a wait or a call into the store.
class GraphQLCacheGate : public std::enable_shared_from_this<GraphQLCacheGate> {
public:
    // Wipes run as tasks of their own on `wipeExecutor` (the shared thread pool by default).
    GraphQLCacheGate(std::optional<GraphQLCacheFiles> files, std::optional<std::string> owner,
                     Executor* wipeExecutor = nullptr);

    // Opens at once when the account already owns the records; otherwise resets and starts a wipe.
    void declare(std::optional<std::string> account, std::shared_ptr<GraphQLStore> store);
    // Resets and starts a wipe bound to the declared account (after a mutation).
    void resetAndRebind(std::shared_ptr<GraphQLStore> store);
    // Resets, clears the store and binds the declared account; throws the store's error.
    Async<void> resetAndWipe(std::shared_ptr<GraphQLStore> store);
    // Clears the store and, when the generation is still current, binds the account and opens.
    Async<void> wipeAndBind(std::shared_ptr<GraphQLStore> store, std::uint64_t generation,
                            DeclaredAccount account);

    bool canRead(const GraphQLOperation& operation, GraphQLFetchBehaviour behaviour,
                 std::uint64_t generation) const;
    void markAnswered(const GraphQLOperation& operation, std::uint64_t generation);
    // A storage failure: the gate closes for the rest of its life.
    void fail();

    std::uint64_t generation() const;
    bool isReady() const;
    bool hasFailed() const;
    std::optional<std::string> owner() const;
    DeclaredAccount declaredAccount() const;
    const std::optional<GraphQLCacheFiles>& files() const noexcept { return files_; }

private:
    std::uint64_t resetLocked();
    void failLocked();
    void startWipe(std::shared_ptr<GraphQLStore> store, std::uint64_t generation, DeclaredAccount account);
    void bindIfCurrent(std::uint64_t generation, const DeclaredAccount& account);

    const std::optional<GraphQLCacheFiles> files_;
    Executor* wipeExecutor_;
    mutable std::mutex lock_;
    std::uint64_t generation_ = 0;
    DeclaredAccount declared_;
    std::optional<std::string> owner_;
    bool ready_ = false;
    bool failed_ = false;
    std::set<std::string> answered_;
    // The wipes started on a reset; each holds the gate until it has bound the new store.
    TaskScope wiping_;
};

} // namespace korvane
