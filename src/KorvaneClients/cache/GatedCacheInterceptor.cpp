/*
 * Ties one request's cache reads and writes to the generation it was created with, leaving the
 * decision to read to the gate.
 */
#include "KorvaneClients/cache/GatedCacheInterceptor.h"

#include "KorvaneClients/cache/GraphQLCacheGate.h"
#include "KorvaneClients/graphql/GraphQLStore.h"

namespace korvane {

Async<std::optional<GraphQLAnswer>> GatedCacheInterceptor::readCache(const GraphQLStore& store,
                                                                     const GraphQLOperation& operation,
                                                                     GraphQLFetchBehaviour behaviour) {
    if (!gate_->canRead(operation, behaviour, generation_)) {
        co_return std::nullopt;
    }
    co_return co_await store.read(operation);
}

Async<void> GatedCacheInterceptor::writeCache(const GraphQLStore& store, const GraphQLOperation& operation,
                                              GraphQLFetchBehaviour behaviour,
                                              const ParsedGraphQLAnswer& answer) {
    // Other fetch behaviours neither store records nor mark the operation as answered.
    if (!behaviour.isCacheAndNetwork() || answer.records.empty()) {
        co_return;
    }
    co_await store.write(answer.records, generation_);
    // Marked only after the write has finished: a mark lets other fetch behaviours read this
    // operation, and a write that throws leaves none.
    gate_->markAnswered(operation, generation_);
}

} // namespace korvane
