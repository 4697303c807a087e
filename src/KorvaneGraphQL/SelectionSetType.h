#pragma once

// Descriptions of the generated selection sets: what each set selects, with which output types,
// from which parent type. They are constant tables made by the generator.

#include "KorvaneGraphQL/ObjectType.h"
#include "KorvaneGraphQL/UnionType.h"

#include <optional>
#include <span>
#include <string_view>

namespace korvane::KorvaneAPI {

struct SelectionSetType;
using SelectionSetTypeRef = const SelectionSetType& (*)();

enum class ScalarKind { integer, floatingPoint, string, boolean, enumeration, custom };

struct OutputType {
    enum class Kind { scalar, object, nonNull, list };

    Kind kind;
    ScalarKind scalarKind = ScalarKind::string;
    std::string_view scalarName; // the schema's name of a scalar or enumeration
    SelectionSetTypeRef set = nullptr;
    const OutputType* inner = nullptr;

    static constexpr OutputType scalar(ScalarKind kind, std::string_view name) {
        return {Kind::scalar, kind, name, nullptr, nullptr};
    }
    static constexpr OutputType object(SelectionSetTypeRef set) {
        return {Kind::object, {}, {}, set, nullptr};
    }
    static constexpr OutputType nonNull(const OutputType* inner) {
        return {Kind::nonNull, {}, {}, nullptr, inner};
    }
    static constexpr OutputType list(const OutputType* inner) { return {Kind::list, {}, {}, nullptr, inner}; }
};

// An argument of a field: a reference to a variable by name, a literal written into the
// document (kept as its JSON text), or an input object written into the document with variables
// among its fields (`filter: { mapCell: $cell }`), whose fields are arguments of the same kinds.
struct Argument {
    std::string_view name;
    bool isVariable = false;
    std::string_view text;             // the variable's name, or the literal's JSON; empty for an object
    std::span<const Argument> members; // the fields of an object, in document order

    static constexpr Argument variable(std::string_view name, std::string_view variable) {
        return {name, true, variable, {}};
    }
    static constexpr Argument literal(std::string_view name, std::string_view json) {
        return {name, false, json, {}};
    }
    static constexpr Argument object(std::string_view name, std::span<const Argument> members) {
        return {name, false, {}, members};
    }

    bool isObject() const { return !isVariable && text.empty(); }
};

struct Selection {
    enum class Kind { field, fragmentSpread, inlineFragment };

    Kind kind;
    std::string_view name; // the field's name and response key (no aliases are used)
    const OutputType* type = nullptr;
    std::span<const Argument> arguments;
    SelectionSetTypeRef set = nullptr; // the spread fragment or the inline fragment's set

    static constexpr Selection field(std::string_view name, const OutputType* type,
                                     std::span<const Argument> arguments = {}) {
        return {Kind::field, name, type, arguments, nullptr};
    }
    static constexpr Selection fragmentSpread(SelectionSetTypeRef fragment) {
        return {Kind::fragmentSpread, {}, nullptr, {}, fragment};
    }
    static constexpr Selection inlineFragment(SelectionSetTypeRef set) {
        return {Kind::inlineFragment, {}, nullptr, {}, set};
    }
};

// The object type or union from whose objects a set selects.
struct ParentType {
    const ObjectType& (*object)() = nullptr;
    const UnionType& (*union_)() = nullptr;

    static constexpr ParentType objectType(const ObjectType& (*object)()) { return {object, nullptr}; }
    static constexpr ParentType unionType(const UnionType& (*u)()) { return {nullptr, u}; }

    std::string_view name() const { return object ? std::string_view(object().typename_()) : union_().name; }
    // Whether an object of the given type (none when its typename is unknown) meets this type
    // condition.
    bool isSatisfiedBy(const std::optional<ObjectType>& type) const {
        if (!type) {
            return false;
        }
        return object ? object() == *type : union_().contains(*type);
    }
    bool operator==(const ParentType&) const = default;
};

struct SelectionSetType {
    std::string_view name; // the full path: "DesktopJourneysQuery.Data.Me"
    ParentType parent;
    std::span<const Selection> selections;
    std::string_view fragmentDefinition; // the definition text of a named fragment, else empty

    bool isFragment() const { return !fragmentDefinition.empty(); }
};

} // namespace korvane::KorvaneAPI
