#pragma once

#include "KorvaneKit/graphql/NormalizedCache.h"

#include <cstddef>
#include <list>
#include <map>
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
    std::size_t storedBytes() const noexcept { return storedBytes_; }

private:
    // A record as it is kept: its compact JSON text, which reads back as the same record. Answers
    // are written here and seldom read again, and a large answer (the duplicate check of a batch
    // of thousands of photos) held as a tree of values took several times the room of its text.
    // A record whose text would not read back the same (a whole number written from a
    // floating-point value reads back as an integer) is kept as it is.
    using Stored = std::variant<std::string, JSONValue>;
    struct Entry {
        Stored stored;
        std::size_t bytes = 0;
        // This record's place in `recency_`, the most recently used at the back.
        std::list<const std::string*>::iterator use;
    };
    using Records = std::map<std::string, Entry>;

    static Entry entryFor(const std::string& key, JSONValue record);
    static JSONValue record(const Stored& stored);
    void store(const std::string& key, JSONValue record);
    void erase(Records::iterator it);
    void touch(Entry& entry);

    std::size_t byteLimit_;
    std::size_t storedBytes_ = 0;
    Records records_;
    std::list<const std::string*> recency_;
};

} // namespace korvane
