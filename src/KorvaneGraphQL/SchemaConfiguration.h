#pragma once

#include "KorvaneCore/json/JSONValue.h"
#include "KorvaneGraphQL/ObjectType.h"

#include <optional>
#include <string>

namespace korvane::KorvaneAPI {

// How an object is identified in the client's normalized cache.
struct CacheIdentity {
    std::string identifier;
    std::optional<std::string> groupName;

    bool operator==(const CacheIdentity&) const = default;
};

// The schema's hook for cache identities. The service's objects carry no stable identity that the
// cache may rely on, so the hook never gives one.
class SchemaConfiguration {
public:
    static std::optional<CacheIdentity> cacheIdentity(const ObjectType& type, const JSONValue& object);
};

} // namespace korvane::KorvaneAPI
