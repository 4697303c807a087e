#pragma once

#include "KorvaneClients/graphql/NormalizedCache.h"
#include "KorvaneCore/cache/LRUCache.h"

#include <cstddef>
#include <string>
#include <variant>

namespace korvane {

// Records kept in memory for the life of the process, at most `byteLimit` bytes of keys and
// record texts: past it the records least recently written or read go first. Every answer is
// written here, one record per operation and its variables, so without a bound each distinct
// request (each batch's duplicate checks, a few hundred kilobytes apiece) would stay until the
// process ends. A record larger than the whole limit is not kept.
class InMemoryNormalizedCache final : public NormalizedCache {
public:
    static constexpr std::size_t defaultByteLimit = std::size_t{4} << 20;

    explicit InMemoryNormalizedCache(std::size_t byteLimit = defaultByteLimit);

    GraphQLRecordSet loadRecords(const std::vector<std::string>& keys) override;
    std::set<std::string> merge(const GraphQLRecordSet& records,
                                std::optional<std::uint64_t> writeGeneration) override;
    void removeRecord(const std::string& key) override;
    void removeRecords(const std::string& pattern) override;
    void clear() override;

    // The bytes the kept records count for against the limit.
    std::size_t storedBytes() const noexcept { return records_.totalCost(); }

private:
    // A record as it is kept: its compact JSON text, which reads back as the same record. Answers
    // are written here and seldom read again, and a large answer (the duplicate check of a batch
    // of thousands of photos) held as a tree of values took several times the room of its text.
    // A record whose text would not read back the same (a whole number written from a
    // floating-point value reads back as an integer) is kept as it is.
    using Stored = std::variant<std::string, JSONValue>;
    static JSONValue record(const Stored& stored);
    // Keeps the record as the most recently used, at the cost of its key and text.
    void store(const std::string& key, JSONValue record);

    LRUCache<std::string, Stored> records_;
};

} // namespace korvane
