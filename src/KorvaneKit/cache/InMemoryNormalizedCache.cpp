/*
 * Keeps records in a map and their order of use in a list of pointers to the map's own keys, each
 * entry holding its place in that list. A merge reads the kept record back, folds the incoming one
 * in and stores the result anew, while a load only moves what it finds to the back. Map, list and
 * byte count must change together, and nothing here takes a lock, so calls must not overlap.
 */
#include "KorvaneKit/cache/InMemoryNormalizedCache.h"

namespace korvane {

InMemoryNormalizedCache::InMemoryNormalizedCache(std::size_t byteLimit)
    : byteLimit_(byteLimit) {}

InMemoryNormalizedCache::Entry InMemoryNormalizedCache::entryFor(const std::string& key, JSONValue record) {
    Entry entry;
    std::string text = record.compactJSONString();
    // The text's length counts even when the value tree is kept: key `ab` with `{"n":1}` counts 2
    // + 7 = 9.
    entry.bytes = key.size() + text.size();
    if (auto back = JSONValue::fromJSONString(text); back && *back == record)
        entry.stored = std::move(text);
    else
        entry.stored = std::move(record);
    return entry;
}

JSONValue InMemoryNormalizedCache::record(const Stored& stored) {
    if (const auto* text = std::get_if<std::string>(&stored))
        return JSONValue::fromJSONData(*text);
    return std::get<JSONValue>(stored);
}

void InMemoryNormalizedCache::touch(Entry& entry) {
    // Splicing moves the node itself, so `entry.use` stays valid.
    recency_.splice(recency_.end(), recency_, entry.use);
}

void InMemoryNormalizedCache::erase(Records::iterator it) {
    storedBytes_ -= it->second.bytes;
    // The list node points at the map's key, so it goes before the map entry does.
    recency_.erase(it->second.use);
    records_.erase(it);
}

void InMemoryNormalizedCache::store(const std::string& key, JSONValue value) {
    Entry entry = entryFor(key, std::move(value));
    // The old record goes before the size check: an update too large to keep leaves nothing under
    // the key, not outdated data.
    if (auto it = records_.find(key); it != records_.end())
        erase(it);
    if (entry.bytes > byteLimit_)
        return;
    // With limit 100 and 30 bytes incoming, records go until at most 70 remain. The entry fits the
    // limit by itself, so the loop ends before the list is empty.
    while (storedBytes_ + entry.bytes > byteLimit_)
        erase(records_.find(*recency_.front()));
    auto [it, inserted] = records_.emplace(key, std::move(entry));
    it->second.use = recency_.insert(recency_.end(), &it->first);
    storedBytes_ += it->second.bytes;
}

GraphQLRecordSet InMemoryNormalizedCache::loadRecords(const std::vector<std::string>& keys) {
    GraphQLRecordSet found;
    for (const auto& key : keys)
        if (auto it = records_.find(key); it != records_.end()) {
            touch(it->second);
            found.emplace(key, record(it->second.stored));
        }
    return found;
}

std::set<std::string> InMemoryNormalizedCache::merge(const GraphQLRecordSet& records,
                                                     std::optional<std::uint64_t>) {
    std::set<std::string> changed;
    for (const auto& [key, incoming] : records) {
        auto it = records_.find(key);
        if (it == records_.end()) {
            store(key, incoming);
            changed.insert(key);
            continue;
        }
        JSONValue merged = record(it->second.stored);
        if (mergeRecord(merged, incoming)) {
            // This erases the entry `it` points to, so `it` is dead afterwards.
            store(key, std::move(merged));
            changed.insert(key);
        } else {
            touch(it->second);
        }
    }
    return changed;
}

void InMemoryNormalizedCache::removeRecord(const std::string& key) {
    if (auto it = records_.find(key); it != records_.end())
        erase(it);
}

// The pattern is a plain substring, and an empty one matches every key.
void InMemoryNormalizedCache::removeRecords(const std::string& pattern) {
    for (auto it = records_.begin(); it != records_.end();) {
        auto next = std::next(it);
        if (it->first.find(pattern) != std::string::npos)
            erase(it);
        it = next;
    }
}

void InMemoryNormalizedCache::clear() {
    records_.clear();
    recency_.clear();
    storedBytes_ = 0;
}

} // namespace korvane
