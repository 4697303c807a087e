/*
 * Forwards to the base cache, checks the generation of a merge against the gate, and turns storage
 * errors in loads and merges into empty results plus a failed gate.
 */
#include "KorvaneClients/cache/GatedNormalizedCache.h"

#include "KorvaneClients/cache/GraphQLCacheGate.h"

namespace korvane {

GatedNormalizedCache::GatedNormalizedCache(std::shared_ptr<NormalizedCache> base, Base kind,
                                           std::shared_ptr<GraphQLCacheGate> gate)
    : base_(std::move(base))
    , kind_(kind)
    , gate_(std::move(gate)) {}

GraphQLRecordSet GatedNormalizedCache::loadRecords(const std::vector<std::string>& keys) {
    try {
        return base_->loadRecords(keys);
    } catch (const std::exception&) {
        // `fail` takes the gate's lock, so the cache must not be called with that lock held.
        gate_->fail();
        return {};
    }
}

std::set<std::string> GatedNormalizedCache::merge(const GraphQLRecordSet& records,
                                                  std::optional<std::uint64_t> writeGeneration) {
    // An answer begun before the latest reset belongs to an account or a wipe that has since
    // been replaced.
    if (writeGeneration && *writeGeneration != gate_->generation()) {
        // A write begun in generation 3 that arrives after a reset to 4 changes nothing and
        // reports no changed keys. A merge without a generation is not checked.
        return {};
    }
    try {
        return base_->merge(records, writeGeneration);
    } catch (const std::exception&) {
        gate_->fail();
        return {};
    }
}

void GatedNormalizedCache::removeRecord(const std::string& key) {
    base_->removeRecord(key);
}

void GatedNormalizedCache::removeRecords(const std::string& pattern) {
    base_->removeRecords(pattern);
}

// Errors from clearing and from the removals above are not caught, so the caller learns that old
// records may remain.
void GatedNormalizedCache::clear() {
    base_->clear();
}

} // namespace korvane
