#pragma once

#include "KorvaneClients/graphql/GraphQLOperation.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane {

// Where the client keeps its records. Calls block and are made one at a time from the worker
// pool by GraphQLStore; implementations need no locking of their own.
class NormalizedCache {
public:
    virtual ~NormalizedCache() = default;

    // The records found for the keys; missing keys are left out.
    virtual GraphQLRecordSet loadRecords(const std::vector<std::string>& keys) = 0;
    // Merges the records field by field and answers the keys of the records that changed. The
    // write generation is that of the request whose answer is written, none for other writes.
    virtual std::set<std::string> merge(const GraphQLRecordSet& records,
                                        std::optional<std::uint64_t> writeGeneration) = 0;
    virtual void removeRecord(const std::string& key) = 0;
    // Removes every record whose key contains the pattern.
    virtual void removeRecords(const std::string& pattern) = 0;
    virtual void clear() = 0;

    // The field-by-field merge every base uses: answers whether the record changed.
    static bool mergeRecord(JSONValue& into, const JSONValue& record);
};

} // namespace korvane
