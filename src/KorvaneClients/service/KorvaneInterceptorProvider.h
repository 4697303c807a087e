#pragma once

#include "KorvaneClients/graphql/AuthInterceptor.h"
#include "KorvaneClients/graphql/GraphQLInterceptorProvider.h"

#include <memory>

namespace korvane {

class AuthCallbackHolder;
class GraphQLCacheGate;

// The program's request chain: the authorization stage first, then the status check; the gated
// cache step when the cache has a gate, the standard one otherwise.
class KorvaneInterceptorProvider final : public GraphQLInterceptorProvider {
public:
    KorvaneInterceptorProvider(std::shared_ptr<AuthCallbackHolder> callbackHolder,
                               std::shared_ptr<GraphQLCacheGate> cacheGate,
                               AuthInterceptor::ConfigurationProvider configuration = {});

    std::vector<std::shared_ptr<GraphQLHTTPInterceptor>>
    httpInterceptors(const GraphQLOperation&) const override;
    std::shared_ptr<GraphQLCacheInterceptor> cacheInterceptor(const GraphQLOperation&) const override;

private:
    std::shared_ptr<AuthCallbackHolder> callbackHolder_;
    std::shared_ptr<GraphQLCacheGate> cacheGate_;
    std::shared_ptr<GraphQLHTTPInterceptor> auth_;
    std::shared_ptr<GraphQLHTTPInterceptor> responseCode_;
};

} // namespace korvane
