#pragma once

#include "Concurrency/Async.h"
#include "Concurrency/Channel.h"
#include "KorvaneClients/auth/AuthCallbackHolder.h"
#include "KorvaneClients/graphql/GraphQLCachePolicy.h"
#include "KorvaneClients/graphql/GraphQLOperation.h"
#include "Networking/TransportSettings.h"
#include "Observation/Observable.h"

#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

class GraphQLCacheGate;
class GraphQLClient;
class GraphQLStore;

// An answer of `NetworkService::cachedFetch`: the data, and whether it came from the local cache.
template <class Data> struct CachedFetch {
    Data data;
    bool isFromCache = false;
};

// One step of a cached fetch before it is typed: data from the cache or the server, or the error
// the stream ends with.
struct CachedFetchEvent {
    std::shared_ptr<const KorvaneAPI::ResponseObject> data;
    bool isFromCache = false;
    std::exception_ptr error;
};

// The stream `NetworkService::cachedFetch` hands out. `next()` answers the next value, none at
// the end, or throws the error the stream ended with. Dropping the stream stops its work.
template <class Data> class CachedFetchStream {
public:
    explicit CachedFetchStream(Stream<CachedFetchEvent> events)
        : events_(std::move(events)) {}

    Async<std::optional<CachedFetch<Data>>> next() const {
        std::optional<CachedFetchEvent> event = co_await events_.next();
        if (!event) {
            co_return std::nullopt;
        }
        if (event->error) {
            std::rethrow_exception(event->error);
        }
        co_return CachedFetch<Data>{Data(event->data), event->isFromCache};
    }
    void cancel() const { events_.cancel(); }

private:
    Stream<CachedFetchEvent> events_;
};

// The one owner of the application's GraphQL client: its request chain, its response cache (and,
// on disk, that cache's account gate), and the rule that turns an answer into data or a
// NetworkError. Usable from any task; every call resumes on the caller's executor.
class NetworkService {
public:
    struct CacheLocation {
        enum class Kind { disk, memory };
        Kind kind = Kind::memory;
        std::filesystem::path directory;

        static CacheLocation memory() { return {}; }
        static CacheLocation disk(std::filesystem::path directory) {
            return {Kind::disk, std::move(directory)};
        }
    };

    // Opening a disk cache blocks on the files: with a disk location, construct off the main
    // executor or use `make`. A disk cache that cannot be opened falls back to memory behind a
    // gate without files; construction never fails.
    explicit NetworkService(CacheLocation location, TransportSettings urlSession = {});
    static Async<std::shared_ptr<NetworkService>> make(CacheLocation location,
                                                       TransportSettings urlSession = {});
    ~NetworkService();

    std::shared_ptr<GraphQLClient> graphQLClient() const { return graphQLClient_.get(); }
    const std::shared_ptr<AuthCallbackHolder>& callbackHolder() const noexcept { return callbackHolder_; }
    const std::shared_ptr<GraphQLCacheGate>& cacheGate() const noexcept { return cacheGate_; }

    // Runs on the GUI thread when a request finds the session lost for good.
    AuthCallbackHolder::Callback onUnauthorized() const { return callbackHolder_->onUnauthorized(); }
    void setOnUnauthorized(AuthCallbackHolder::Callback callback) {
        callbackHolder_->setOnUnauthorized(std::move(callback));
    }

    template <class Query>
    Async<typename Query::Data> fetch(Query query, GraphQLCachePolicy policy, bool acceptPartialData) {
        auto data = co_await fetchData(GraphQLOperation::of(query), policy, acceptPartialData);
        co_return typename Query::Data(std::move(data));
    }
    template <class Mutation> Async<typename Mutation::Data> perform(Mutation mutation) {
        auto data = co_await performData(GraphQLOperation::of(mutation));
        co_return typename Mutation::Data(std::move(data));
    }
    template <class Query>
    CachedFetchStream<typename Query::Data> cachedFetch(Query query, bool acceptPartialData) {
        return CachedFetchStream<typename Query::Data>(
            cachedFetchEvents(GraphQLOperation::of(query), acceptPartialData));
    }

    // The same, for any operation.
    Async<std::shared_ptr<const KorvaneAPI::ResponseObject>>
    fetchData(GraphQLOperation query, GraphQLCachePolicy policy, bool acceptPartialData);
    Async<std::shared_ptr<const KorvaneAPI::ResponseObject>> performData(GraphQLOperation mutation);

    // Returns at once; a wipe of a gated cache runs in a task of its own. (`perform` clears a cache
    // without a gate itself, before it answers.)
    void invalidateCacheAfterMutation(std::string_view operationName);
    Async<void> clearCache();
    void declareAccount(std::optional<std::string> account);

    // The mutations that leave the cache as it is.
    static bool isExemptFromInvalidation(std::string_view operationName);
    // Data, or the answer's NetworkError: a suspension always wins; partial data only when accepted.
    static std::shared_ptr<const KorvaneAPI::ResponseObject> unwrap(const GraphQLAnswer& answer,
                                                                    bool acceptPartialData);

private:
    Stream<CachedFetchEvent> cachedFetchEvents(GraphQLOperation query, bool acceptPartialData);

    struct OpenedStore;
    static OpenedStore openStore(const CacheLocation& location);
    NetworkService(OpenedStore store, TransportSettings urlSession);

    std::shared_ptr<AuthCallbackHolder> callbackHolder_ = std::make_shared<AuthCallbackHolder>();
    std::shared_ptr<GraphQLCacheGate> cacheGate_;
    std::shared_ptr<GraphQLStore> store_;
    Observable<std::shared_ptr<GraphQLClient>> graphQLClient_;
};

} // namespace korvane
