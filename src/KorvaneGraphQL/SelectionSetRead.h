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

template <class T> struct ResponseRead;

namespace detail {
// Compiled once in SelectionSet.cpp so that the many accessors stay small. The answer was checked
// against the selections before any accessor can run, so these only guard against a view over
// data from elsewhere.
[[noreturn]] void unexpectedNull();
std::int64_t readInt(const ResponseValue& value);
double readDouble(const ResponseValue& value);
bool readBool(const ResponseValue& value);
std::string readString(const ResponseValue& value);
const ResponseValue& fieldValue(const ResponseObject& object, std::string_view key);
} // namespace detail

template <> struct ResponseRead<std::int64_t> {
    static std::int64_t from(const ResponseValue& v) { return detail::readInt(v); }
};
template <> struct ResponseRead<double> {
    static double from(const ResponseValue& v) { return detail::readDouble(v); }
};
template <> struct ResponseRead<bool> {
    static bool from(const ResponseValue& v) { return detail::readBool(v); }
};
template <> struct ResponseRead<std::string> {
    static std::string from(const ResponseValue& v) { return detail::readString(v); }
};
template <SchemaEnum E> struct ResponseRead<EnumValue<E>> {
    static EnumValue<E> from(const ResponseValue& v) {
        return EnumValue<E>(ResponseRead<std::string>::from(v));
    }
};
template <class T> struct ResponseRead<std::optional<T>> {
    static std::optional<T> from(const ResponseValue& v) {
        if (v.kind == ResponseValue::Kind::null) {
            return std::nullopt;
        }
        return ResponseRead<T>::from(v);
    }
};
template <class T> struct ResponseRead<std::vector<T>> {
    static std::vector<T> from(const ResponseValue& v) {
        if (v.kind != ResponseValue::Kind::list) {
            detail::unexpectedNull();
        }
        std::vector<T> out;
        out.reserve(v.list.size());
        for (const auto& element : v.list) {
            out.push_back(ResponseRead<T>::from(element));
        }
        return out;
    }
};
template <class Set>
    requires std::is_base_of_v<SelectionSet, Set>
struct ResponseRead<Set> {
    static Set from(const ResponseValue& v) {
        if (v.kind != ResponseValue::Kind::object) {
            detail::unexpectedNull();
        }
        return Set(v.object);
    }
};

template <class T> T SelectionSet::read(std::string_view key) const {
    return ResponseRead<T>::from(detail::fieldValue(*object_, key));
}

template <class Set> std::optional<Set> SelectionSet::readInlineFragment() const {
    if (object_->fulfills(Set::selectionSetType())) {
        return Set(object_);
    }
    return std::nullopt;
}

} // namespace korvane::KorvaneAPI
