#pragma once

#include "KorvaneCore/json/JSONValue.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

// Helpers for records that travel as JSON objects whose keys are exactly their field names:
// a required member must be present (not null) and of its type, an optional one may be missing
// or null, unknown members are ignored; encoding leaves absent optional members out.
namespace korvane::RecordCoding {

// The object a record is read from; throws JSONValue::DecodingError for any other kind.
inline const JSONValue::Object& object(const JSONValue& value, std::string_view type) {
    const auto* members = value.objectValue();
    if (!members) {
        throw JSONValue::DecodingError("Expected to decode " + std::string(type) + " from an object");
    }
    return *members;
}

template <class T> T required(const JSONValue::Object& members, std::string_view key) {
    auto found = members.find(key);
    if (found == members.end() || found->second.isNull()) {
        throw JSONValue::DecodingError("No value associated with key \"" + std::string(key) + "\"");
    }
    try {
        return JSONCoder<T>::decode(found->second);
    } catch (const JSONValue::DecodingError& error) {
        throw JSONValue::DecodingError("Key \"" + std::string(key) + "\": " + error.message());
    }
}

template <class T> std::optional<T> optional(const JSONValue::Object& members, std::string_view key) {
    auto found = members.find(key);
    if (found == members.end() || found->second.isNull()) {
        return std::nullopt;
    }
    try {
        return JSONCoder<T>::decode(found->second);
    } catch (const JSONValue::DecodingError& error) {
        throw JSONValue::DecodingError("Key \"" + std::string(key) + "\": " + error.message());
    }
}

template <class T> void put(JSONValue::Object& members, std::string key, const T& value) {
    members.insert_or_assign(std::move(key), JSONCoder<T>::encode(value));
}

template <class T>
void putIfPresent(JSONValue::Object& members, std::string key, const std::optional<T>& value) {
    if (value) {
        members.insert_or_assign(std::move(key), JSONCoder<T>::encode(*value));
    }
}

// Decodes bytes as T; a body that is not JSON counts as a value that does not fit.
template <class T> T decodeBytes(std::string_view bytes) {
    JSONValue value;
    try {
        value = JSONValue::fromJSONData(bytes);
    } catch (const JSONValue::ParseError& error) {
        throw JSONValue::DecodingError(error.message());
    }
    return JSONCoder<T>::decode(value);
}

// The same, answering none instead of throwing.
template <class T> std::optional<T> tryDecodeBytes(std::string_view bytes) {
    try {
        return decodeBytes<T>(bytes);
    } catch (const JSONValue::DecodingError&) {
        return std::nullopt;
    }
}

// An enumeration carried as one of a fixed set of texts, matched exactly.
template <class E, std::size_t N>
E enumeration(const JSONValue& value, const std::pair<E, std::string_view> (&cases)[N],
              std::string_view type) {
    if (const std::string* text = value.stringValue()) {
        for (const auto& [e, name] : cases) {
            if (*text == name) {
                return e;
            }
        }
    }
    throw JSONValue::DecodingError("Cannot initialize " + std::string(type) + " from the value");
}

template <class E, std::size_t N>
JSONValue enumerationText(E value, const std::pair<E, std::string_view> (&cases)[N]) {
    for (const auto& [e, name] : cases) {
        if (e == value) {
            return std::string(name);
        }
    }
    return JSONValue();
}

template <class T> std::string encodeBytes(const T& value) {
    return JSONCoder<T>::encode(value).compactJSONString();
}

} // namespace korvane::RecordCoding
