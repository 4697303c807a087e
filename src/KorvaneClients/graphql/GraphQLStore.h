#pragma once

#include "Concurrency/Async.h"
#include "KorvaneClients/graphql/GraphQLOperation.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane {

class NormalizedCache;

// The client's store over one normalized cache. Every cache call runs on the worker pool, one at
// a time, so that a cache on disk never blocks the caller's executor.
class GraphQLStore {
public:
    explicit GraphQLStore(std::shared_ptr<NormalizedCache> cache);

    Async<GraphQLRecordSet> loadRecords(std::vector<std::string> keys) const;
    Async<std::set<std::string>> merge(GraphQLRecordSet records,
                                       std::optional<std::uint64_t> writeGeneration = std::nullopt) const;
    Async<void> removeRecord(std::string key) const;
    Async<void> removeRecords(std::string pattern) const;
    Async<void> clear() const;

    // The standard read: the operation's cached answer, or none on a miss (a record that no
    // longer fits the operation's selections is a miss too).
    Async<std::optional<GraphQLAnswer>> read(GraphQLOperation operation) const;
    // The standard write of an answer's records.
    Async<void> write(GraphQLRecordSet records,
                      std::optional<std::uint64_t> writeGeneration = std::nullopt) const;

    // The record key under which an operation's answer is kept.
    static std::string recordKey(const GraphQLOperation& operation);

private:
    template <class F> auto serialised(F fn) const;

    std::shared_ptr<NormalizedCache> cache_;
    std::shared_ptr<std::mutex> mutex_ = std::make_shared<std::mutex>();
};

} // namespace korvane
