#pragma once

#include "KorvaneClients/auth/AuthCallbackHolder.h"
#include "KorvaneClients/graphql/GraphQLInterceptorProvider.h"
#include "KorvaneClients/rest/AuthorizedSend.h"
#include "KorvaneCore/client/KorvaneClientConfiguration.h"

#include <functional>
#include <memory>

namespace korvane {

// The first HTTP stage of every GraphQL request: the authorized send (identity headers and trace
// identifier, the bearer token only for the service's own hosts, one refresh and one repeat with
// the same trace identifier after a 401), and the end of the session when it is lost for good.
// A request that finds no token is not sent at all: it fails with CancellationError.
class AuthInterceptor final : public GraphQLHTTPInterceptor {
public:
    using ConfigurationProvider = std::function<KorvaneClientConfiguration()>;

    // Without a provider, the process-wide client configuration is read at each step.
    explicit AuthInterceptor(std::shared_ptr<AuthCallbackHolder> callbackHolder,
                             ConfigurationProvider configuration = {});

    Async<HTTPResponse> intercept(HTTPRequest request, GraphQLHTTPChain next) override;

private:
    Async<void> endSession();

    std::shared_ptr<AuthCallbackHolder> callbackHolder_;
    ConfigurationProvider configuration_;
    AuthorizedSend authorized_;
};

} // namespace korvane
