#include "KorvaneKit/cache/InMemoryNormalizedCache.h"

namespace korvane {

GraphQLRecordSet InMemoryNormalizedCache::loadRecords(const std::vector<std::string>& keys) {
    GraphQLRecordSet found;
    for (const auto& key : keys)
        if (auto it = records_.find(key); it != records_.end())
            found.emplace(key, it->second);
    return found;
}

std::set<std::string> InMemoryNormalizedCache::merge(const GraphQLRecordSet& records,
                                                     std::optional<std::uint64_t>) {
    std::set<std::string> changed;
    for (const auto& [key, record] : records) {
        auto [it, inserted] = records_.try_emplace(key, record);
        if (inserted || mergeRecord(it->second, record))
            changed.insert(key);
    }
    return changed;
}

void InMemoryNormalizedCache::removeRecord(const std::string& key) {
    records_.erase(key);
}

void InMemoryNormalizedCache::removeRecords(const std::string& pattern) {
    std::erase_if(records_,
                  [&](const auto& entry) { return entry.first.find(pattern) != std::string::npos; });
}

void InMemoryNormalizedCache::clear() {
    records_.clear();
}

} // namespace korvane
