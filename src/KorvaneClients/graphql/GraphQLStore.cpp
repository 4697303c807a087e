/*
 * Gives coroutine access to a blocking NormalizedCache. Each operation packs its arguments into a
 * job, which serialised() runs on the worker pool under the store's mutex. The read and write
 * calls are built on loadRecords and merge, and an operation's whole answer is one record under
 * recordKey.
 */
#include "KorvaneClients/graphql/GraphQLStore.h"

#include "Concurrency/WorkerPool.h"
#include "KorvaneClients/graphql/NormalizedCache.h"
#include "KorvaneGraphQL/ResponseObject.h"

namespace korvane {

GraphQLStore::GraphQLStore(std::shared_ptr<NormalizedCache> cache)
    : cache_(std::move(cache)) {}

template <class F> auto GraphQLStore::serialised(F fn) const {
    // The job owns the cache, the mutex and its arguments rather than pointing at the store, so it
    // stays valid if the store goes away first. Copies of a store share the mutex, so their jobs
    // exclude each other too.
    auto job = [cache = cache_, mutex = mutex_, fn = std::move(fn)]() mutable {
        std::lock_guard lock(*mutex);
        return fn(*cache);
    };
    return WorkerPool::shared().run(std::move(job));
}

std::string GraphQLStore::recordKey(const GraphQLOperation& operation) {
    // A query thus gets a key such as QUERY_ROOT.query Feed{"id":1}, so different variables give
    // separate records.
    return (operation.isMutation() ? "MUTATION_ROOT." : "QUERY_ROOT.") + operation.identity();
}

Async<GraphQLRecordSet> GraphQLStore::loadRecords(std::vector<std::string> keys) const {
    auto work = [keys = std::move(keys)](NormalizedCache& c) { return c.loadRecords(keys); };
    co_return co_await serialised(std::move(work));
}

Async<std::set<std::string>> GraphQLStore::merge(GraphQLRecordSet records,
                                                 std::optional<std::uint64_t> writeGeneration) const {
    auto work = [records = std::move(records), writeGeneration](NormalizedCache& c) {
        return c.merge(records, writeGeneration);
    };
    co_return co_await serialised(std::move(work));
}

Async<void> GraphQLStore::removeRecord(std::string key) const {
    auto work = [key = std::move(key)](NormalizedCache& c) { c.removeRecord(key); };
    co_await serialised(std::move(work));
}

Async<void> GraphQLStore::removeRecords(std::string pattern) const {
    auto work = [pattern = std::move(pattern)](NormalizedCache& c) { c.removeRecords(pattern); };
    co_await serialised(std::move(work));
}

Async<void> GraphQLStore::clear() const {
    auto work = [](NormalizedCache& c) { c.clear(); };
    co_await serialised(std::move(work));
}

Async<std::optional<GraphQLAnswer>> GraphQLStore::read(GraphQLOperation operation) const {
    std::string key = recordKey(operation);
    std::vector<std::string> keys(1, key);
    GraphQLRecordSet found = co_await loadRecords(std::move(keys));
    auto record = found.find(key);
    if (record == found.end()) {
        co_return std::nullopt;
    }
    GraphQLAnswer answer;
    answer.source = GraphQLAnswer::Source::cache;
    try {
        // Decoding happens after the lock is released. The operation's dataType must be set, since
        // it is dereferenced here; its default is null.
        answer.data = KorvaneAPI::decodeResponseData(record->second, *operation.dataType);
    } catch (const Error&) {
        co_return std::nullopt;
    }
    co_return answer;
}

Async<void> GraphQLStore::write(GraphQLRecordSet records,
                                std::optional<std::uint64_t> writeGeneration) const {
    // Nothing to merge means no trip to the worker pool.
    if (records.empty()) {
        co_return;
    }
    // The set of changed keys that merge answers is dropped here; callers who need it call merge
    // directly.
    co_await merge(std::move(records), writeGeneration);
}

} // namespace korvane
