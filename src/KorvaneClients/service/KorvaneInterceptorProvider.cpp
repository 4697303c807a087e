#include "KorvaneClients/service/KorvaneInterceptorProvider.h"

#include "KorvaneClients/cache/GatedCacheInterceptor.h"
#include "KorvaneClients/cache/GraphQLCacheGate.h"

namespace korvane {

KorvaneInterceptorProvider::KorvaneInterceptorProvider(std::shared_ptr<AuthCallbackHolder> callbackHolder,
                                                       std::shared_ptr<GraphQLCacheGate> cacheGate,
                                                       AuthInterceptor::ConfigurationProvider configuration)
    : callbackHolder_(std::move(callbackHolder))
    , cacheGate_(std::move(cacheGate))
    , auth_(std::make_shared<AuthInterceptor>(callbackHolder_, std::move(configuration)))
    , responseCode_(std::make_shared<ResponseCodeInterceptor>()) {}

std::vector<std::shared_ptr<GraphQLHTTPInterceptor>>
KorvaneInterceptorProvider::httpInterceptors(const GraphQLOperation&) const {
    // Stages wrap one another, so the status check goes outside: it lets the request through
    // untouched and sees the answer only after the authorization stage has dealt with a 401.
    return {responseCode_, auth_};
}

std::shared_ptr<GraphQLCacheInterceptor>
KorvaneInterceptorProvider::cacheInterceptor(const GraphQLOperation&) const {
    if (cacheGate_) {
        return std::make_shared<GatedCacheInterceptor>(cacheGate_, cacheGate_->generation());
    }
    return std::make_shared<DefaultCacheInterceptor>();
}

} // namespace korvane
