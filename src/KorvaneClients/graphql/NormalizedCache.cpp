/*
 * Merges one cache record into another and reports whether anything changed.
 */
#include "KorvaneClients/graphql/NormalizedCache.h"

namespace korvane {

bool NormalizedCache::mergeRecord(JSONValue& into, const JSONValue& record) {
    const JSONValue::Object* fields = record.objectValue();
    const JSONValue::Object* existing = into.objectValue();
    // Without two objects there are no fields to match, so a differing value is replaced whole.
    if (!fields || !existing) {
        if (into == record) {
            return false;
        }
        into = record;
        return true;
    }
    JSONValue::Object merged = *existing;
    bool changed = false;
    for (const auto& [name, value] : *fields) {
        auto found = merged.find(name);
        if (found == merged.end()) {
            merged.emplace(name, value);
            changed = true;
        } else if (!(found->second == value)) {
            // A nested object is replaced, not merged: {a:1, b:2} with {b:3} becomes {a:1, b:3},
            // and fields missing from the new record stay.
            found->second = value;
            changed = true;
        }
    }
    if (changed) {
        into = JSONValue(std::move(merged));
    }
    return changed;
}

} // namespace korvane
