#pragma once

#include "KorvaneGraphQL/ObjectType.h"
#include "KorvaneGraphQL/SchemaConfiguration.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace korvane::KorvaneAPI {

// The schema's registry: which object type a response object is, by its `__typename`.
class SchemaMetadata {
public:
    // The record of the object type with exactly this typename (case-sensitive), or none.
    static std::optional<ObjectType> objectType(std::string_view typename_);
    static const SchemaConfiguration& configuration();
    // How many typenames the table holds.
    static std::size_t objectTypeCount();

    struct BuiltInObjectType {
        std::string_view typename_;
        const ObjectType& (*record)();
    };
    // The built-in list of every object type, in ascending code-point order of the typename.
    static std::span<const BuiltInObjectType> builtInObjectTypes();
};

} // namespace korvane::KorvaneAPI
