#pragma once

#include "Concurrency/Async.h"
#include "KorvaneClients/graphql/GraphQLCachePolicy.h"
#include "KorvaneClients/graphql/GraphQLOperation.h"
#include "KorvaneClients/rest/RequestTimeLimit.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace korvane {

class GraphQLInterceptorProvider;
class GraphQLStore;
class HTTPClient;

// Sends GraphQL operations as JSON POSTs through the provider's chain and hands back checked
// answers, fresh or from the store.
class GraphQLClient {
public:
    static constexpr std::string_view libraryName = "korvane-graphql";
    static constexpr std::string_view libraryVersion = "1.0";
    // The longest answer read: a library page of many photos with all their fields is the
    // service's largest JSON, a few megabytes; an answer past this fails with
    // URLError::answerTooLarge and its connection is dropped.
    static constexpr std::uint64_t maximumAnswerSize = 64ull * 1024 * 1024;

    struct Configuration {
        std::string endpointURL;
        std::shared_ptr<GraphQLInterceptorProvider> provider;
        std::shared_ptr<GraphQLStore> store;
        std::shared_ptr<HTTPClient> transport;
        // Each send ends with URLError timedOut when the server has been silent this long.
        std::chrono::milliseconds requestIdleLimit = RequestTimeLimit::idleLimit;
    };

    explicit GraphQLClient(Configuration configuration);

    const std::shared_ptr<GraphQLStore>& store() const noexcept { return configuration_.store; }

    // Throws the chain's errors (transport, HTTP status, unreadable answers, cancellation) as they are.
    Async<GraphQLAnswer> fetch(GraphQLOperation operation, GraphQLCachePolicy policy);
    // A mutation is sent exactly once: it is never repeated after a transport failure, since the
    // server may already have applied it.
    Async<GraphQLAnswer> perform(GraphQLOperation operation);
    // The cached answer (when there is one) and then the server's, each handed to `onAnswer`.
    Async<void> fetchCacheAndNetwork(GraphQLOperation operation, std::function<void(GraphQLAnswer)> onAnswer);

    // Whether a failed send of the operation may be repeated: only queries, and only after a
    // transport failure that produced no answer.
    static bool isRetryable(const GraphQLOperation& operation, const std::exception_ptr& error);

private:
    Async<GraphQLAnswer> run(GraphQLOperation operation, GraphQLFetchBehaviour behaviour,
                             std::function<void(GraphQLAnswer)> onCacheAnswer);
    Async<ParsedGraphQLAnswer> network(const GraphQLOperation& operation);
    Async<ParsedGraphQLAnswer> sendOnce(const GraphQLOperation& operation);

    Configuration configuration_;
};

} // namespace korvane
