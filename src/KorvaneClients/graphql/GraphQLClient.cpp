/*
 * Runs GraphQL operations against a cache and an HTTP endpoint, as a fetch behaviour directs. The
 * public calls choose the behaviour and enter run, which may read the cache, asks network for the
 * server's answer and hands that to the cache step for writing. network repeats sendOnce while a
 * failure may be retried, and sendOnce passes the body it receives to parseAnswer. Failures travel
 * as exceptions, held back only where a retry or a cache fallback has to be decided. The
 * configuration must hold a provider and a store, since both are dereferenced.
 */
#include "KorvaneClients/graphql/GraphQLClient.h"

#include "Base/FindError.h"
#include "Concurrency/Attempt.h"
#include "Concurrency/Task.h"
#include "KorvaneClients/graphql/GraphQLInterceptorProvider.h"
#include "KorvaneClients/graphql/GraphQLResponseError.h"
#include "KorvaneClients/graphql/GraphQLStore.h"
#include "KorvaneCore/client/KorvaneClientIdentity.h"
#include "KorvaneGraphQL/ResponseObject.h"
#include "Networking/HTTPClient.h"
#include "Networking/URLError.h"

namespace korvane {

namespace {

constexpr std::string_view acceptHeader =
    "multipart/mixed;deferSpec=20220824,application/graphql-response+json,application/json";

ParsedGraphQLAnswer parseAnswer(const GraphQLOperation& operation, const HTTPResponseHead& head,
                                const std::string& body) {
    std::optional<JSONValue> json = JSONValue::fromJSONString(body);
    // Valid JSON is not enough: a top-level array or number is refused just like text that does
    // not parse.
    if (!json || !json->objectValue()) {
        throw GraphQLResponseError::invalidResponse(KorvaneClientIdentity::responseFacts(head, body));
    }

    ParsedGraphQLAnswer parsed;
    parsed.answer.source = GraphQLAnswer::Source::server;
    // Absent and null data are treated alike and leave no record for the cache. Errors do not
    // cancel data: an answer with both keeps both, and the caller has to look at the errors.
    if (const JSONValue* data = (*json)["data"]; data && !data->isNull()) {
        parsed.answer.data = KorvaneAPI::decodeResponseData(*data, *operation.dataType);
        // The caller gets the decoded form, while the raw JSON becomes a single record under the
        // operation's key.
        parsed.records.emplace(GraphQLStore::recordKey(operation), *data);
    }
    if (const JSONValue* errors = (*json)["errors"]; errors && !errors->isNull()) {
        if (!errors->arrayValue()) {
            throw GraphQLResponseError::invalidResponse(KorvaneClientIdentity::responseFacts(head, body));
        }
        parsed.answer.errors = *errors->arrayValue();
    }
    if (const JSONValue* extensions = (*json)["extensions"]; extensions && !extensions->isNull()) {
        parsed.answer.extensions = *extensions;
    }
    return parsed;
}

} // namespace

GraphQLClient::GraphQLClient(Configuration configuration)
    : configuration_(std::move(configuration)) {}

bool GraphQLClient::isRetryable(const GraphQLOperation& operation, const std::exception_ptr& error) {
    if (operation.isMutation() || !error) {
        return false;
    }
    // Anything that is not a URLError, such as an unreadable answer, is final.
    const auto* e = findError<URLError>(error);
    if (!e) {
        return false;
    }
    switch (e->code()) {
    case URLError::Code::notConnectedToInternet:
    case URLError::Code::networkConnectionLost:
    case URLError::Code::timedOut:
    case URLError::Code::cannotFindHost:
    case URLError::Code::cannotConnectToHost:
    case URLError::Code::dnsLookupFailed:
        return true;
    default:
        return false;
    }
}

// The operation is borrowed across suspensions; run keeps it alive in its own frame until the send
// has ended. The request and the interceptor chain are built anew for each attempt.
Async<ParsedGraphQLAnswer> GraphQLClient::sendOnce(const GraphQLOperation& operation) {
    HTTPRequest request;
    request.method = "POST";
    request.url = configuration_.endpointURL;
    request.headers.set("Content-Type", "application/json");
    request.headers.set("Accept", acceptHeader);
    request.body = operation.requestBody(libraryName, libraryVersion);
    request.idleTimeout = configuration_.requestIdleLimit;
    request.maximumBodySize = maximumAnswerSize;

    GraphQLHTTPChain chain(configuration_.provider->httpInterceptors(operation), configuration_.transport);
    HTTPResponse response = co_await chain.proceed(std::move(request));
    std::string body = co_await response.readAll();
    co_return parseAnswer(operation, response.head(), body);
}

Async<ParsedGraphQLAnswer> GraphQLClient::network(const GraphQLOperation& operation) {
    const int limit = configuration_.provider->retryLimit(operation);
    // The limit counts repeats and not sends: with a limit of 2 the sends run at retries 0, 1 and
    // 2, three in all, and the third failure is thrown. Repeats follow without a pause.
    for (int retries = 0;; ++retries) {
        auto sent = co_await attempt(sendOnce(operation));
        if (sent.ok()) {
            co_return std::move(sent).value();
        }
        const std::exception_ptr failure = sent.error();
        if (retries >= limit || !isRetryable(operation, failure) || isCancelled()) {
            std::rethrow_exception(failure);
        }
    }
}

Async<GraphQLAnswer> GraphQLClient::run(GraphQLOperation operation, GraphQLFetchBehaviour behaviour,
                                        std::function<void(GraphQLAnswer)> onCacheAnswer) {
    using CacheRead = GraphQLFetchBehaviour::CacheRead;
    using Network = GraphQLFetchBehaviour::Network;
    const GraphQLStore& store = *configuration_.store;
    // Made now, so that a gated cache step knows the generation this request belongs to.
    std::shared_ptr<GraphQLCacheInterceptor> cacheStep = configuration_.provider->cacheInterceptor(operation);

    if (behaviour.cacheRead == CacheRead::beforeNetwork) {
        std::optional<GraphQLAnswer> cached = co_await cacheStep->readCache(store, operation, behaviour);
        if (cached) {
            // With cacheFirst a hit ends here and the network is not used. With cacheAndNetwork
            // the hit goes to the callback and the request still goes out.
            if (behaviour.network != Network::always) {
                co_return std::move(*cached);
            }
            if (onCacheAnswer) {
                onCacheAnswer(std::move(*cached));
            }
        }
    }

    auto fetched = co_await attempt(network(operation));
    const std::exception_ptr failure = fetched.error();
    std::optional<ParsedGraphQLAnswer> parsed;
    if (fetched.ok()) {
        parsed.emplace(std::move(fetched).value());
    }
    if (failure) {
        // This is the networkFirst fallback. A cancelled request is not answered from the cache,
        // and when the cache has nothing the caller gets the network's failure.
        if (behaviour.cacheRead == CacheRead::onNetworkFailure && !isCancelled()) {
            std::optional<GraphQLAnswer> cached = co_await cacheStep->readCache(store, operation, behaviour);
            if (cached) {
                co_return std::move(*cached);
            }
        }
        std::rethrow_exception(failure);
    }
    // Awaited before returning, so the cache step has finished by the time the caller sees the
    // answer. It needs the parsed result whole, so the answer is moved out only afterwards.
    co_await cacheStep->writeCache(store, operation, behaviour, *parsed);
    co_return std::move(parsed->answer);
}

Async<GraphQLAnswer> GraphQLClient::fetch(GraphQLOperation operation, GraphQLCachePolicy policy) {
    co_return co_await run(std::move(operation), GraphQLFetchBehaviour::of(policy), nullptr);
}

Async<GraphQLAnswer> GraphQLClient::perform(GraphQLOperation operation) {
    // networkOnly skips the cache read, but the answer still passes through the cache step's
    // writeCache.
    co_return co_await run(std::move(operation), GraphQLFetchBehaviour::of(GraphQLCachePolicy::networkOnly),
                           nullptr);
}

Async<void> GraphQLClient::fetchCacheAndNetwork(GraphQLOperation operation,
                                                std::function<void(GraphQLAnswer)> onAnswer) {
    // run gets a copy of the callback because it is called again below. If the network fails after
    // a cache hit, onAnswer has already run once and the failure is then thrown.
    GraphQLAnswer fresh =
        co_await run(std::move(operation), GraphQLFetchBehaviour::cacheAndNetwork(), onAnswer);
    onAnswer(std::move(fresh));
}

} // namespace korvane
