#include "KorvaneKit/cache/InMemoryNormalizedCache.h"

namespace korvane {

InMemoryNormalizedCache::Stored InMemoryNormalizedCache::stored(JSONValue record) {
    std::string text = record.compactJSONString();
    if (auto back = JSONValue::fromJSONString(text); back && *back == record)
        return text;
    return record;
}

JSONValue InMemoryNormalizedCache::record(const Stored& stored) {
    if (const auto* text = std::get_if<std::string>(&stored))
        return JSONValue::fromJSONData(*text);
    return std::get<JSONValue>(stored);
}

GraphQLRecordSet InMemoryNormalizedCache::loadRecords(const std::vector<std::string>& keys) {
    GraphQLRecordSet found;
    for (const auto& key : keys)
        if (auto it = records_.find(key); it != records_.end())
            found.emplace(key, record(it->second));
    return found;
}

std::set<std::string> InMemoryNormalizedCache::merge(const GraphQLRecordSet& records,
                                                     std::optional<std::uint64_t>) {
    std::set<std::string> changed;
    for (const auto& [key, incoming] : records) {
        auto it = records_.find(key);
        if (it == records_.end()) {
            records_.emplace(key, stored(incoming));
            changed.insert(key);
            continue;
        }
        JSONValue merged = record(it->second);
        if (mergeRecord(merged, incoming)) {
            it->second = stored(std::move(merged));
            changed.insert(key);
        }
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
