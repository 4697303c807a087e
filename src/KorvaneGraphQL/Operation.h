#pragma once

// What every generated operation type offers besides its own variables and selections.

#include "KorvaneCore/json/JSONValue.h"
#include "KorvaneGraphQL/InputObject.h"
#include "KorvaneGraphQL/SelectionSetType.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::KorvaneAPI {

enum class OperationKind { query, mutation };

// The text an operation sends: its definition and the fragments it uses. The service always gets
// the full text; there are no persisted-query identifiers.
struct OperationDocument {
    using FragmentRef = SelectionSetTypeRef;

    std::string_view definition;
    std::span<const FragmentRef> fragments;

    std::optional<std::string_view> operationIdentifier() const { return std::nullopt; }
    // The definition, then for each fragment in order one line feed and its definition.
    std::string queryText() const;
};

// One variable of an operation value; `value` is none when the variable is absent.
struct Variable {
    std::string_view name;
    std::optional<JSONValue> value;
};

// The request's "variables" object: absent variables left out, nulls kept; none at all when the
// operation declares no variables.
std::optional<JSONValue> variablesObject(const std::optional<std::vector<Variable>>& variables);

std::size_t operationHash(OperationKind kind, std::string_view name,
                          const std::optional<JSONValue>& variables);

// What code that works over every operation alike needs of one of them.
struct OperationCatalogEntry {
    std::string_view typeName;
    std::string_view operationName;
    OperationKind kind;
    const OperationDocument& (*document)();
    SelectionSetTypeRef data;
};

template <class Op> constexpr OperationCatalogEntry operationCatalogEntry(std::string_view typeName) {
    return {typeName, Op::operationName, Op::operationKind, &Op::operationDocument,
            &Op::Data::selectionSetType};
}

} // namespace korvane::KorvaneAPI
