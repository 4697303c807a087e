/*
 * Runs a GraphQL request through a chain of HTTP stages down to the transport, and supplies the
 * standard cache step. A stage receives the request with a chain that starts one position further
 * on, and the answer travels back through the stages in reverse order. ResponseCodeInterceptor
 * acts on that way back, turning a refusing status into a thrown GraphQLResponseError.
 * DefaultCacheInterceptor stands apart from the chain and works on a GraphQLStore.
 */
#include "KorvaneClients/graphql/GraphQLInterceptorProvider.h"

#include "KorvaneClients/graphql/GraphQLResponseError.h"
#include "KorvaneClients/graphql/GraphQLStore.h"
#include "KorvaneCore/client/KorvaneClientIdentity.h"
#include "Networking/URLError.h"

namespace korvane {

GraphQLHTTPChain::GraphQLHTTPChain(std::vector<std::shared_ptr<GraphQLHTTPInterceptor>> stages,
                                   std::shared_ptr<HTTPClient> transport, std::size_t index)
    : stages_(std::move(stages))
    , transport_(std::move(transport))
    , index_(index) {}

Async<HTTPResponse> GraphQLHTTPChain::proceed(HTTPRequest request) const {
    // With two stages, indexes 0 and 1 run a stage and index 2 sends; an empty list sends at once.
    if (index_ >= stages_.size()) {
        co_return co_await transport_->send(std::move(request));
    }
    std::shared_ptr<GraphQLHTTPInterceptor> stage = stages_[index_];
    // The stage gets a chain of its own and this one keeps its index, so proceed can be called
    // again on the same chain.
    co_return co_await stage->intercept(std::move(request),
                                        GraphQLHTTPChain(stages_, transport_, index_ + 1));
}

Async<HTTPResponse> ResponseCodeInterceptor::intercept(HTTPRequest request, GraphQLHTTPChain next) {
    HTTPResponse response = co_await next.proceed(std::move(request));
    if (response.head().isSuccess()) {
        co_return std::move(response);
    }
    // A refusing server lists its reasons in the body; keep their start with the error. A body
    // that breaks off leaves the status alone to tell.
    std::optional<std::string> body;
    try {
        // Only a URLError is swallowed here; another exception would leave in place of the status
        // error.
        body = co_await response.readUpTo(HTTPResponseFacts::bodyLimit);
    } catch (const URLError&) {
    }
    throw GraphQLResponseError::invalidResponseCode(
        KorvaneClientIdentity::responseFacts(response.head(), body));
}

Async<std::optional<GraphQLAnswer>> DefaultCacheInterceptor::readCache(const GraphQLStore& store,
                                                                       const GraphQLOperation& operation,
                                                                       GraphQLFetchBehaviour behaviour) {
    if (behaviour.cacheRead == GraphQLFetchBehaviour::CacheRead::never) {
        co_return std::nullopt;
    }
    co_return co_await store.read(operation);
}

Async<void> DefaultCacheInterceptor::writeCache(const GraphQLStore& store, const GraphQLOperation&,
                                                GraphQLFetchBehaviour, const ParsedGraphQLAnswer& answer) {
    // An answer without records costs nothing, as the store returns early on an empty set.
    co_await store.write(answer.records);
}

} // namespace korvane
