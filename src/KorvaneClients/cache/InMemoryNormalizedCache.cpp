/*
 * Keeps records in an LRU cache bounded by bytes, as JSON text where that reads back equal and as
 * values otherwise. Loads and merges turn the text back into values, and a merge stores a record
 * again only if it changed.
 */
#include "KorvaneClients/cache/InMemoryNormalizedCache.h"

namespace korvane {

InMemoryNormalizedCache::InMemoryNormalizedCache(std::size_t byteLimit)
    : records_(byteLimit) {}

void InMemoryNormalizedCache::store(const std::string& key, JSONValue record) {
    std::string text = record.compactJSONString();
    // The text sets the cost even when the value itself is kept: a 10-byte key with 90 bytes of
    // text counts as 100.
    const std::size_t cost = key.size() + text.size();
    if (auto back = JSONValue::fromJSONString(text); back && *back == record) {
        records_.insert(key, std::move(text), cost);
    } else {
        records_.insert(key, std::move(record), cost);
    }
}

JSONValue InMemoryNormalizedCache::record(const Stored& stored) {
    if (const auto* text = std::get_if<std::string>(&stored)) {
        return JSONValue::fromJSONData(*text);
    }
    return std::get<JSONValue>(stored);
}

GraphQLRecordSet InMemoryNormalizedCache::loadRecords(const std::vector<std::string>& keys) {
    GraphQLRecordSet found;
    for (const auto& key : keys) {
        if (const Stored* stored = records_.find(key)) {
            found.emplace(key, record(*stored));
        }
    }
    return found;
}

// The generation is ignored here; GatedNormalizedCache checks it before forwarding.
std::set<std::string> InMemoryNormalizedCache::merge(const GraphQLRecordSet& records,
                                                     std::optional<std::uint64_t>) {
    std::set<std::string> changed;
    for (const auto& [key, incoming] : records) {
        // Found or not, a record written counts as used.
        const Stored* stored = records_.find(key);
        if (!stored) {
            store(key, incoming);
            changed.insert(key);
            continue;
        }
        // Merging works on a separate value, so the kept record stays as it was if nothing changes
        // and `stored` is not needed once `store` alters the cache.
        JSONValue merged = record(*stored);
        if (mergeRecord(merged, incoming)) {
            store(key, std::move(merged));
            changed.insert(key);
        }
    }
    return changed;
}

void InMemoryNormalizedCache::removeRecord(const std::string& key) {
    records_.remove(key);
}

void InMemoryNormalizedCache::removeRecords(const std::string& pattern) {
    for (const std::string& key : records_.keys()) {
        // The pattern is a plain, case-sensitive substring: "user:1" also removes "user:12", and
        // an empty pattern matches every key.
        if (key.find(pattern) != std::string::npos) {
            records_.remove(key);
        }
    }
}

void InMemoryNormalizedCache::clear() {
    records_.clear();
}

} // namespace korvane
