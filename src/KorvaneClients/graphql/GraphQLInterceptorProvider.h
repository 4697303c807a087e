#pragma once

#include "Concurrency/Async.h"
#include "KorvaneClients/graphql/GraphQLCachePolicy.h"
#include "KorvaneClients/graphql/GraphQLOperation.h"
#include "Networking/HTTPClient.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace korvane {

class GraphQLHTTPInterceptor;
class GraphQLStore;

// The rest of a request's HTTP stages and then the transfer itself.
class GraphQLHTTPChain {
public:
    GraphQLHTTPChain(std::vector<std::shared_ptr<GraphQLHTTPInterceptor>> stages,
                     std::shared_ptr<HTTPClient> transport, std::size_t index = 0);

    // Runs the next stage (or sends the request when none is left) and answers the HTTP answer
    // with its body still to be read.
    Async<HTTPResponse> proceed(HTTPRequest request) const;

private:
    std::vector<std::shared_ptr<GraphQLHTTPInterceptor>> stages_;
    std::shared_ptr<HTTPClient> transport_;
    std::size_t index_;
};

// A stage that sees the URL request about to be sent and the rest of the chain. Stages wrap one
// another: the first sees the request first and the answer last.
class GraphQLHTTPInterceptor {
public:
    virtual ~GraphQLHTTPInterceptor() = default;
    virtual Async<HTTPResponse> intercept(HTTPRequest request, GraphQLHTTPChain next) = 0;
};

// The cache step of one request: what may be read before (or instead of) the network, and what
// of a server answer is written.
class GraphQLCacheInterceptor {
public:
    virtual ~GraphQLCacheInterceptor() = default;
    virtual Async<std::optional<GraphQLAnswer>> readCache(const GraphQLStore& store,
                                                          const GraphQLOperation& operation,
                                                          GraphQLFetchBehaviour behaviour) = 0;
    virtual Async<void> writeCache(const GraphQLStore& store, const GraphQLOperation& operation,
                                   GraphQLFetchBehaviour behaviour, const ParsedGraphQLAnswer& answer) = 0;
};

// The client's standard cache step: reads when the behaviour asks, writes every server answer.
class DefaultCacheInterceptor final : public GraphQLCacheInterceptor {
public:
    Async<std::optional<GraphQLAnswer>> readCache(const GraphQLStore& store,
                                                  const GraphQLOperation& operation,
                                                  GraphQLFetchBehaviour behaviour) override;
    Async<void> writeCache(const GraphQLStore& store, const GraphQLOperation& operation,
                           GraphQLFetchBehaviour behaviour, const ParsedGraphQLAnswer& answer) override;
};

// Fails answers whose HTTP status is not a success, keeping the status, the trace identifier and
// the start of the body.
class ResponseCodeInterceptor final : public GraphQLHTTPInterceptor {
public:
    Async<HTTPResponse> intercept(HTTPRequest request, GraphQLHTTPChain next) override;
};

// What the client asks for every request it sends.
class GraphQLInterceptorProvider {
public:
    virtual ~GraphQLInterceptorProvider() = default;
    // How many times one query may be sent again after a transport failure.
    virtual int retryLimit(const GraphQLOperation&) const { return 3; }
    virtual std::vector<std::shared_ptr<GraphQLHTTPInterceptor>>
    httpInterceptors(const GraphQLOperation&) const = 0;
    virtual std::shared_ptr<GraphQLCacheInterceptor> cacheInterceptor(const GraphQLOperation&) const = 0;
};

} // namespace korvane
