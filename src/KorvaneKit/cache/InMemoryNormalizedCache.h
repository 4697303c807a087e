#pragma once

#include "KorvaneKit/graphql/NormalizedCache.h"

namespace korvane {

class InMemoryNormalizedCache final : public NormalizedCache {
public:
    GraphQLRecordSet loadRecords(const std::vector<std::string>& keys) override;
    std::set<std::string> merge(const GraphQLRecordSet& records,
                                std::optional<std::uint64_t> writeGeneration) override;
    void removeRecord(const std::string& key) override;
    void removeRecords(const std::string& pattern) override;
    void clear() override;

private:
    GraphQLRecordSet records_;
};

} // namespace korvane
