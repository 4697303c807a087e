#include "KorvaneGraphQL/SchemaMetadata.h"

#include <string>
#include <unordered_map>

namespace korvane::KorvaneAPI {

namespace {

struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

using Table = std::unordered_map<std::string, const ObjectType*, StringHash, std::equal_to<>>;

// Built once, on first use; the function-local static makes concurrent first lookups wait for
// the one that builds it.
const Table& table() {
    static const Table built = [] {
        auto list = SchemaMetadata::builtInObjectTypes();
        Table t;
        t.reserve(list.size());
        for (const auto& entry : list) {
            t.emplace(std::string(entry.typename_), &entry.record());
        }
        return t;
    }();
    return built;
}

} // namespace

std::optional<ObjectType> SchemaMetadata::objectType(std::string_view typename_) {
    const auto& t = table();
    if (t.empty()) {
        return std::nullopt;
    }
    auto it = t.find(typename_);
    if (it == t.end()) {
        return std::nullopt;
    }
    return *it->second;
}

const SchemaConfiguration& SchemaMetadata::configuration() {
    static const SchemaConfiguration configuration;
    return configuration;
}

std::size_t SchemaMetadata::objectTypeCount() {
    return table().size();
}

std::optional<CacheIdentity> SchemaConfiguration::cacheIdentity(const ObjectType&, const JSONValue&) {
    return std::nullopt;
}

} // namespace korvane::KorvaneAPI
