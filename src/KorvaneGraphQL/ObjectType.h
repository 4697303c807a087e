#pragma once

#include "KorvaneGraphQL/InterfaceType.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvane::KorvaneAPI {

// The record of one object type of the schema, as the service names it in `__typename`.
class ObjectType {
public:
    // An empty key-field list is stored as absent, so the two make the same record.
    ObjectType(std::vector<InterfaceType> implementedInterfaces, std::string typename_,
               std::optional<std::vector<std::string>> keyFields = std::nullopt);

    const std::vector<InterfaceType>& implementedInterfaces() const noexcept {
        return implementedInterfaces_;
    }
    const std::string& typename_() const noexcept { return typename__; }
    const std::optional<std::vector<std::string>>& keyFields() const noexcept { return keyFields_; }

    bool operator==(const ObjectType&) const = default;
    std::size_t hashValue() const noexcept;

private:
    std::vector<InterfaceType> implementedInterfaces_;
    std::string typename__;
    std::optional<std::vector<std::string>> keyFields_;
};

} // namespace korvane::KorvaneAPI

template <> struct std::hash<korvane::KorvaneAPI::ObjectType> {
    std::size_t operator()(const korvane::KorvaneAPI::ObjectType& type) const noexcept {
        return type.hashValue();
    }
};
