#pragma once

#include "KorvaneClients/graphql/NormalizedCache.h"

#include <memory>

namespace korvane {

class GraphQLCacheGate;

// The cache a gate stands in front of: writes of an older generation are dropped, and a failing
// store reads as empty and closes the gate for good instead of failing requests.
class GatedNormalizedCache final : public NormalizedCache {
public:
    enum class Base { sqlite, memory };

    GatedNormalizedCache(std::shared_ptr<NormalizedCache> base, Base kind,
                         std::shared_ptr<GraphQLCacheGate> gate);

    Base baseKind() const noexcept { return kind_; }

    GraphQLRecordSet loadRecords(const std::vector<std::string>& keys) override;
    std::set<std::string> merge(const GraphQLRecordSet& records,
                                std::optional<std::uint64_t> writeGeneration) override;
    void removeRecord(const std::string& key) override;
    void removeRecords(const std::string& pattern) override;
    void clear() override;

private:
    std::shared_ptr<NormalizedCache> base_;
    Base kind_;
    std::shared_ptr<GraphQLCacheGate> gate_;
};

} // namespace korvane
