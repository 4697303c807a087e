#include "KorvaneGraphQL/Operation.h"

namespace korvane::KorvaneAPI {

std::string OperationDocument::queryText() const {
    std::string text(definition);
    for (const auto& fragment : fragments) {
        text += '\n';
        text += fragment().fragmentDefinition;
    }
    return text;
}

std::optional<JSONValue> variablesObject(const std::optional<std::vector<Variable>>& variables) {
    if (!variables) {
        return std::nullopt;
    }
    JSONValue::Object object;
    for (const auto& v : *variables) {
        if (v.value) {
            object.emplace(std::string(v.name), *v.value);
        }
    }
    // Built in place: GCC 12 warns falsely about a JSONValue moved into an optional.
    std::optional<JSONValue> result;
    result.emplace(std::move(object));
    return result;
}

std::size_t operationHash(OperationKind kind, std::string_view name,
                          const std::optional<JSONValue>& variables) {
    std::size_t seed = static_cast<std::size_t>(kind);
    auto combine = [&](std::size_t value) {
        seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    };
    combine(std::hash<std::string_view>{}(name));
    combine(variables.has_value());
    if (variables) {
        combine(variables->hash());
    }
    return seed;
}

} // namespace korvane::KorvaneAPI
