#pragma once

#include "KorvaneClients/graphql/GraphQLInterceptorProvider.h"

#include <cstdint>
#include <memory>

namespace korvane {

class GraphQLCacheGate;

// The cache step of one request against a gated cache: reads only what the gate allows for the
// generation the request began in, and writes under that generation.
class GatedCacheInterceptor final : public GraphQLCacheInterceptor {
public:
    GatedCacheInterceptor(std::shared_ptr<GraphQLCacheGate> gate, std::uint64_t generation)
        : gate_(std::move(gate))
        , generation_(generation) {}

    std::uint64_t generation() const noexcept { return generation_; }

    Async<std::optional<GraphQLAnswer>> readCache(const GraphQLStore& store,
                                                  const GraphQLOperation& operation,
                                                  GraphQLFetchBehaviour behaviour) override;
    Async<void> writeCache(const GraphQLStore& store, const GraphQLOperation& operation,
                           GraphQLFetchBehaviour behaviour, const ParsedGraphQLAnswer& answer) override;

private:
    std::shared_ptr<GraphQLCacheGate> gate_;
    std::uint64_t generation_;
};

} // namespace korvane
