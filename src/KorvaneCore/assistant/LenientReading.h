#pragma once

#include "KorvaneCore/assistant/AssistantDecodingError.h"
#include "KorvaneCore/json/JSONValue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// The two readings every record of the assistant's data shares. Several writers produce the
// service's JSON, so a whole number may arrive as 12 or as 12.0, and a record may arrive inside an
// untyped value rather than as text.
namespace korvane {

// An integer member that may have been written as a number with a zero fraction. A missing or
// null member, or one that is not a number, fails as a required member does; a number with a
// fraction or outside the signed 64-bit range fails with "Expected an integer, found …". A number
// written as a string is never converted. Throws JSONValue::DecodingError.
std::int64_t decodeLenientInt(const JSONValue::Object& members, std::string_view key);
// The same for a value already taken out of its container.
std::int64_t decodeLenientInt(const JSONValue& value, std::string_view key = {});

// The object a record is read from. Throws AssistantDecodingError for any other kind of value.
const JSONValue::Object& decodeObject(const JSONValue& value, std::string_view type);
// A member that must be there, not null, and a string. Throws AssistantDecodingError at the key.
std::string decodeRequiredString(const JSONValue::Object& members, std::string_view key);

// A member read forgivingly: none when the key is missing, holds null, or holds a value that
// does not read as T (integers through decodeLenientInt, doubles accepting integers, texts and
// booleans only as themselves, records through their JSONCoder). Never throws.
template <class T> std::optional<T> decodeLenient(const JSONValue::Object& members, std::string_view key) {
    auto found = members.find(key);
    if (found == members.end() || found->second.isNull()) {
        return std::nullopt;
    }
    try {
        if constexpr (std::is_same_v<T, std::int64_t>) {
            return decodeLenientInt(found->second, key);
        } else {
            return JSONCoder<T>::decode(found->second);
        }
    } catch (const JSONValue::DecodingError&) {
        return std::nullopt;
    }
}

// A text member trimmed of Unicode white space and line breaks; none when it is missing, not a
// string, or nothing is left. Never throws.
std::optional<std::string> decodeLenientText(const JSONValue::Object& members, std::string_view key);

// A list member read element by element: an empty list when the member is not a list, and the
// elements that do not read as T left out, the rest in their order. Never throws.
template <class T> std::vector<T> decodeLossyArray(const JSONValue::Object& members, std::string_view key);

// A typed record out of an untyped value: the value is written as JSON text and the record read
// back from it, so a value built in memory reads exactly as the same value received would.
template <class T> T decoded(const JSONValue& value) {
    std::optional<JSONValue> reread = JSONValue::fromJSONString(value.jsonString());
    if (!reread) {
        throw AssistantDecodingError({}, "The value could not be read back as JSON");
    }
    return JSONCoder<T>::decode(*reread);
}

template <class T> std::vector<T> decodeLossyArray(const JSONValue::Object& members, std::string_view key) {
    std::vector<T> out;
    auto found = members.find(key);
    if (found == members.end() || !found->second.arrayValue()) {
        return out;
    }
    for (const JSONValue& element : *found->second.arrayValue()) {
        try {
            out.push_back(decoded<T>(element));
        } catch (const JSONValue::DecodingError&) {
        }
    }
    return out;
}

} // namespace korvane
