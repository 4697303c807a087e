/*
 * Opens the response cache, builds the GraphQL client on top of it and turns answers into data or
 * a thrown error. Queries go from the client through unwrap(); mutations also invalidate the cache
 * before their outcome is delivered. One gate is shared by the cache wrapper, the request chain
 * and this service, and its absence switches invalidation to clearing the store directly. Cached
 * fetches run as a stream that may give cached data before the server's answer.
 */
#include "KorvaneClients/service/NetworkService.h"

#include "Concurrency/Attempt.h"
#include "Concurrency/Cleanup.h"
#include "Concurrency/Task.h"
#include "Concurrency/ThreadPool.h"
#include "Concurrency/WorkerPool.h"
#include "KorvaneClients/cache/GatedNormalizedCache.h"
#include "KorvaneClients/cache/GraphQLCacheGate.h"
#include "KorvaneClients/cache/InMemoryNormalizedCache.h"
#include "KorvaneClients/cache/SQLiteNormalizedCache.h"
#include "KorvaneClients/graphql/GraphQLClient.h"
#include "KorvaneClients/graphql/GraphQLStore.h"
#include "KorvaneClients/service/KorvaneInterceptorProvider.h"
#include "KorvaneClients/service/NetworkError.h"
#include "KorvaneCore/cache/GraphQLCacheFiles.h"
#include "KorvaneCore/client/KorvaneClient.h"
#include "Networking/HTTPClient.h"

#include <array>

namespace korvane {

namespace {

constexpr int cacheVersion = 2;
constexpr std::int64_t cacheSizeLimit = 67'108'864;

// Names are compared whole and case-sensitively with the operation name, so renaming an operation
// silently ends its exemption. Keep the array size equal to the number of entries: a larger size
// would add empty names, which match an operation without a name.
constexpr std::array<std::string_view, 14> exemptMutations = {
    "SyncUserLocationMutation",
    "RegisterDeviceToken",
    "UnregisterDeviceToken",
    "ReportConnectedCamera",
    "ToggleReaction",
    "CreateComment",
    "TestS3SettingsMutation",
    "TestOpenAISettingsMutation",
    "TestMcpConnectionMutation",
    "PreviewAiSkillSourceMutation",
    "SuggestJourneyDetails",
    "RenameAssistantChat",
    "SendToLightroom",
    "UpdateNotificationPreferences",
};

} // namespace

// The gate is null only for a location of kind memory; a disk location yields one even when its
// files could not be opened.
struct NetworkService::OpenedStore {
    std::shared_ptr<NormalizedCache> cache;
    std::shared_ptr<GraphQLCacheGate> gate;
};

NetworkService::OpenedStore NetworkService::openStore(const CacheLocation& location) {
    if (location.kind == CacheLocation::Kind::memory) {
        return {std::make_shared<InMemoryNormalizedCache>(), nullptr};
    }

    GraphQLCacheFiles files{location.directory, cacheVersion, cacheSizeLimit};
    std::shared_ptr<NormalizedCache> base;
    std::optional<std::string> owner;
    try {
        // Preparation comes before the database is opened, and the owner it returns is kept for
        // the gate.
        owner = files.prepare();
        try {
            base = std::make_shared<SQLiteNormalizedCache>(files.databaseURL());
        } catch (const std::exception&) {
            // A damaged database is dropped with its marker and made anew.
            files.removeDatabase();
            files.removeOwner();
            // The new database holds nothing of the former owner, so the gate must not start with
            // that name.
            owner.reset();
            base = std::make_shared<SQLiteNormalizedCache>(files.databaseURL());
        }
    } catch (const std::exception&) {
        // Reached when preparation fails or when the second attempt to open the database fails
        // too; the null base selects the memory fallback below.
        base.reset();
    }
    if (base) {
        // The cache wrapper and the returned struct must hold the same gate, or resets made
        // through the service would not reach the cache it guards.
        auto gate = std::make_shared<GraphQLCacheGate>(files, std::move(owner));
        return {std::make_shared<GatedNormalizedCache>(base, GatedNormalizedCache::Base::sqlite, gate), gate};
    }
    auto gate = std::make_shared<GraphQLCacheGate>(std::nullopt, std::nullopt);
    return {std::make_shared<GatedNormalizedCache>(std::make_shared<InMemoryNormalizedCache>(),
                                                   GatedNormalizedCache::Base::memory, gate),
            gate};
}

NetworkService::NetworkService(CacheLocation location, TransportSettings urlSession)
    : NetworkService(openStore(location), std::move(urlSession)) {}

NetworkService::NetworkService(OpenedStore opened, TransportSettings urlSession)
    : cacheGate_(std::move(opened.gate))
    , store_(std::make_shared<GraphQLStore>(std::move(opened.cache))) {
    GraphQLClient::Configuration configuration;
    configuration.endpointURL = KorvaneClient::endpoints().graphQLURL();
    // The chain shares the callback holder, so a callback set after construction is still found by
    // the requests. A null gate makes the provider use the standard cache step.
    configuration.provider = std::make_shared<KorvaneInterceptorProvider>(callbackHolder_, cacheGate_);
    configuration.store = store_;
    configuration.transport = std::make_shared<HTTPClient>(std::move(urlSession));
    graphQLClient_.set(std::make_shared<GraphQLClient>(std::move(configuration)));
}

NetworkService::~NetworkService() = default;

Async<std::shared_ptr<NetworkService>> NetworkService::make(CacheLocation location,
                                                            TransportSettings urlSession) {
    // Only the opening of the files runs on the worker pool; the client is put together after the
    // await.
    OpenedStore opened = co_await WorkerPool::shared().run([location] { return openStore(location); });
    // This constructor is private, so std::make_shared could not call it.
    co_return std::shared_ptr<NetworkService>(new NetworkService(std::move(opened), std::move(urlSession)));
}

bool NetworkService::isExemptFromInvalidation(std::string_view operationName) {
    for (std::string_view name : exemptMutations) {
        if (name == operationName) {
            return true;
        }
    }
    return false;
}

std::shared_ptr<const KorvaneAPI::ResponseObject> NetworkService::unwrap(const GraphQLAnswer& answer,
                                                                         bool acceptPartialData) {
    // Checked before the data, so a suspended account throws even when the answer is complete or
    // partial data is accepted.
    if (auto suspended = NetworkError::suspension(answer.errors)) {
        throw *suspended;
    }
    if (!answer.data) {
        throw NetworkError(answer.errors);
    }
    // Data with one error is returned when partial data is accepted and thrown as a NetworkError
    // otherwise.
    if (acceptPartialData || !answer.hasErrors()) {
        return answer.data;
    }
    throw NetworkError(answer.errors);
}

Async<std::shared_ptr<const KorvaneAPI::ResponseObject>>
NetworkService::fetchData(GraphQLOperation query, GraphQLCachePolicy policy, bool acceptPartialData) {
    // The local pointer keeps this client alive across the await even if the observable is given
    // another one.
    std::shared_ptr<GraphQLClient> client = graphQLClient();
    GraphQLAnswer answer = co_await client->fetch(std::move(query), policy);
    co_return unwrap(answer, acceptPartialData);
}

Async<std::shared_ptr<const KorvaneAPI::ResponseObject>>
NetworkService::performData(GraphQLOperation mutation) {
    std::shared_ptr<GraphQLClient> client = graphQLClient();
    // Copied now because the operation is moved into the request before the cleanup needs its
    // name.
    std::string name = mutation.operationName;
    std::optional<GraphQLAnswer> answer;
    // A mutation answered with data was applied, and one that failed on the way may have been:
    // either way the cache is invalidated before the outcome reaches the caller.
    co_await withCleanup(
        [&]() -> Async<void> { answer.emplace(co_await client->perform(std::move(mutation))); },
        [&](const std::exception_ptr& failure) -> Async<void> {
            // An answer without data leaves the cache alone. The failure test must come first:
            // after a failed request the answer was never filled in and must not be dereferenced.
            if (!failure && !answer->data) {
                co_return;
            }
            if (cacheGate_) {
                invalidateCacheAfterMutation(name);
            } else if (!isExemptFromInvalidation(name)) {
                // Without a gate there is no generation to refuse older records by: the records
                // go before the caller can read what the mutation changed. An in-memory clear
                // cannot fail in a way the mutation's outcome should give way to.
                (void)co_await attempt(store_->clear());
            }
        });
    if (auto suspended = NetworkError::suspension(answer->errors)) {
        throw *suspended;
    }
    // Unlike unwrap(), data wins over ordinary errors here without the caller asking for it, so a
    // mutation that returns both is reported as a success.
    if (answer->data) {
        co_return answer->data;
    }
    throw NetworkError(answer->errors);
}

// Does nothing without a gate; performData() handles that case itself because the clear has to be
// awaited.
void NetworkService::invalidateCacheAfterMutation(std::string_view operationName) {
    if (isExemptFromInvalidation(operationName) || !cacheGate_) {
        return;
    }
    cacheGate_->resetAndRebind(store_);
}

// Exemptions play no part here, and a failed clear of a store without a gate reaches the caller,
// whereas performData() discards it.
Async<void> NetworkService::clearCache() {
    if (cacheGate_) {
        co_await cacheGate_->resetAndWipe(store_);
    } else {
        co_await store_->clear();
    }
}

// Without a gate the declaration has no effect, and a memory cache keeps its records across
// accounts until it is cleared.
void NetworkService::declareAccount(std::optional<std::string> account) {
    if (cacheGate_) {
        cacheGate_->declare(std::move(account), store_);
    }
}

Stream<CachedFetchEvent> NetworkService::cachedFetchEvents(GraphQLOperation query, bool acceptPartialData) {
    // The caller's executor is read now, while its task is still the current one; outside a task
    // the shared pool is used.
    TaskHandle caller = currentTask();
    Executor& executor = caller ? *caller.executor() : static_cast<Executor&>(ThreadPool::shared());
    std::shared_ptr<GraphQLClient> client = graphQLClient();
    return Stream<CachedFetchEvent>::make(
        executor,
        [client, query = std::move(query),
         acceptPartialData](Channel<CachedFetchEvent> channel) -> Async<void> {
            bool sawServer = false;
            bool ended = false;
            std::exception_ptr failure;
            // Captures the flags by reference, which holds because they live in this coroutine
            // until the fetch below has finished.
            const auto onAnswer = [&](GraphQLAnswer answer) {
                if (ended) {
                    return;
                }
                if (answer.source == GraphQLAnswer::Source::server) {
                    try {
                        // If unwrap() throws, nothing has been sent yet, and the handler sends the
                        // error in place of the data. After that, ended drops later answers.
                        channel.send({unwrap(answer, acceptPartialData), false, nullptr});
                        sawServer = true;
                    } catch (...) {
                        channel.send({nullptr, false, std::current_exception()});
                        ended = true;
                    }
                    return;
                }
                // The cache's errors are not examined; it only fills in until the server answers.
                if (sawServer || !answer.data) {
                    // Cached data arriving after the server's would replace newer data with older,
                    // so it is dropped.
                    return;
                }
                channel.send({answer.data, true, nullptr});
            };
            failure = (co_await attempt(client->fetchCacheAndNetwork(query, onAnswer))).error();
            // A failed request is reported even after cached data was sent: the reader gets the
            // cached value, then the error. If an error was already sent, this one is dropped, so
            // a stream carries at most one.
            if (failure && !ended) {
                channel.send({nullptr, false, failure});
            }
        });
}

} // namespace korvane
