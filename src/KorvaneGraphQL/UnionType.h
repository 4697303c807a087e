#pragma once

#include "KorvaneGraphQL/ObjectType.h"

#include <algorithm>
#include <string>
#include <vector>

namespace korvane::KorvaneAPI {

// A union of the schema: its name and its member object types, in order.
struct UnionType {
    std::string name;
    std::vector<ObjectType> possibleTypes;

    bool contains(const ObjectType& type) const {
        return std::find(possibleTypes.begin(), possibleTypes.end(), type) != possibleTypes.end();
    }
    bool operator==(const UnionType&) const = default;
};

} // namespace korvane::KorvaneAPI
