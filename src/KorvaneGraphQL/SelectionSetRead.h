#pragma once

// Typed reading of checked response data, for the generated accessors.

#include "KorvaneGraphQL/GraphQLDecodingError.h"
#include "KorvaneGraphQL/ResponseObject.h"
#include "KorvaneGraphQL/SelectionSet.h"

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace korvane::KorvaneAPI {

template <class T>
struct ResponseRead;

namespace detail {
// The answer was checked against the selections before any accessor can run, so a non-null field
// is always there; this only guards against a view over data from elsewhere.
[[noreturn]] inline void unexpectedNull() {
    throw GraphQLDecodingError(GraphQLDecodingError::Kind::unexpectedNull, {});
}
inline const JSONValue& scalarOf(const ResponseValue& value) {
    if (value.kind != ResponseValue::Kind::scalar)
        unexpectedNull();
    return value.scalar;
}
} // namespace detail

template <>
struct ResponseRead<std::int64_t> {
    static std::int64_t from(const ResponseValue& v) { return detail::scalarOf(v).intValue().value_or(0); }
};
template <>
struct ResponseRead<double> {
    static double from(const ResponseValue& v) { return detail::scalarOf(v).doubleValue().value_or(0); }
};
template <>
struct ResponseRead<bool> {
    static bool from(const ResponseValue& v) { return detail::scalarOf(v).boolValue().value_or(false); }
};
template <>
struct ResponseRead<std::string> {
    static std::string from(const ResponseValue& v) {
        const auto* s = detail::scalarOf(v).stringValue();
        return s ? *s : std::string();
    }
};
template <SchemaEnum E>
struct ResponseRead<EnumValue<E>> {
    static EnumValue<E> from(const ResponseValue& v) { return EnumValue<E>(ResponseRead<std::string>::from(v)); }
};
template <class T>
struct ResponseRead<std::optional<T>> {
    static std::optional<T> from(const ResponseValue& v) {
        if (v.kind == ResponseValue::Kind::null)
            return std::nullopt;
        return ResponseRead<T>::from(v);
    }
};
template <class T>
struct ResponseRead<std::vector<T>> {
    static std::vector<T> from(const ResponseValue& v) {
        if (v.kind != ResponseValue::Kind::list)
            detail::unexpectedNull();
        std::vector<T> out;
        out.reserve(v.list.size());
        for (const auto& element : v.list)
            out.push_back(ResponseRead<T>::from(element));
        return out;
    }
};
template <class Set>
    requires std::is_base_of_v<SelectionSet, Set>
struct ResponseRead<Set> {
    static Set from(const ResponseValue& v) {
        if (v.kind != ResponseValue::Kind::object)
            detail::unexpectedNull();
        return Set(v.object);
    }
};

template <class T>
T SelectionSet::read(std::string_view key) const {
    static const ResponseValue null;
    const ResponseValue* value = object_->field(key);
    return ResponseRead<T>::from(value ? *value : null);
}

template <class Set>
std::optional<Set> SelectionSet::readInlineFragment() const {
    if (object_->fulfills(Set::selectionSetType()))
        return Set(object_);
    return std::nullopt;
}

} // namespace korvane::KorvaneAPI
