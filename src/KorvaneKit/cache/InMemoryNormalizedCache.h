#pragma once

#include "KorvaneKit/graphql/NormalizedCache.h"

#include <map>
#include <string>
#include <variant>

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
    // A record as it is kept: its compact JSON text, which reads back as the same record. Answers
    // are written here and seldom read again, and a large answer (the duplicate check of a batch
    // of thousands of photos) held as a tree of values took several times the room of its text.
    // A record whose text would not read back the same (a whole number written from a
    // floating-point value reads back as an integer) is kept as it is.
    using Stored = std::variant<std::string, JSONValue>;
    static Stored stored(JSONValue record);
    static JSONValue record(const Stored& stored);

    std::map<std::string, Stored> records_;
};

} // namespace korvane
