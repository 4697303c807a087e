#pragma once

#include <optional>
#include <string>
#include <vector>

namespace korvane::KorvaneAPI {

// An interface type of the schema: its name, its cache key fields and the typenames of the object
// types that implement it. The service's schema has none, but object types carry the list.
struct InterfaceType {
    std::string name;
    std::optional<std::vector<std::string>> keyFields;
    std::vector<std::string> implementingObjects;

    bool operator==(const InterfaceType&) const = default;
};

} // namespace korvane::KorvaneAPI
