#pragma once

// What the generated input objects and operation variables are made of, and how their values are
// written as JSON.

#include "KorvaneCore/json/JSONValue.h"
#include "KorvaneGraphQL/EnumValue.h"
#include "KorvaneGraphQL/NullableInput.h"
#include "KorvaneGraphQL/Required.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::KorvaneAPI {

inline JSONValue inputJSON(std::int32_t value) {
    return JSONValue(value);
}
inline JSONValue inputJSON(double value) {
    return JSONValue(value);
}
inline JSONValue inputJSON(bool value) {
    return JSONValue(value);
}
inline JSONValue inputJSON(const std::string& value) {
    return JSONValue(value);
}

// Declared first so that each can write values of the others.
template <SchemaEnum E> JSONValue inputJSON(E value);
template <SchemaEnum E> JSONValue inputJSON(const EnumValue<E>& value);
template <class T>
    requires requires(const T& t) { t.jsonObject(); }
JSONValue inputJSON(const T& value);
template <class T> JSONValue inputJSON(const Required<T>& value);
template <class T> JSONValue inputJSON(const std::vector<T>& values);

template <SchemaEnum E> JSONValue inputJSON(E value) {
    return enumJSON(value);
}

template <SchemaEnum E> JSONValue inputJSON(const EnumValue<E>& value) {
    return value.jsonValue();
}

template <class T>
    requires requires(const T& t) { t.jsonObject(); }
JSONValue inputJSON(const T& value) {
    return value.jsonObject();
}

template <class T> JSONValue inputJSON(const Required<T>& value) {
    return inputJSON(*value);
}

template <class T> JSONValue inputJSON(const std::vector<T>& values) {
    JSONValue::Array out;
    out.reserve(values.size());
    for (const auto& v : values) {
        out.push_back(inputJSON(v));
    }
    return out;
}

// The JSON of a field or variable: nothing when it is absent, null when it is null.
template <class T> std::optional<JSONValue> variableJSON(const NullableInput<T>& value) {
    if (value.isNull()) {
        return JSONValue(nullptr);
    }
    if (const T* v = value.value()) {
        return inputJSON(*v);
    }
    return std::nullopt;
}

template <class T> std::optional<JSONValue> variableJSON(const T& value) {
    return inputJSON(value);
}

// Adds the member unless the field is absent.
template <class T> void putInputField(JSONValue::Object& object, std::string_view name, const T& value) {
    if (auto json = variableJSON(value)) {
        object.emplace(std::string(name), std::move(*json));
    }
}

} // namespace korvane::KorvaneAPI
