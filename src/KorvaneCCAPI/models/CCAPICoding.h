#pragma once

#include "KorvaneCCAPI/errors/CCAPIError.h"
#include "KorvaneCore/json/JSONValue.h"
#include "KorvaneCore/json/RecordCoding.h"
#include "KorvaneHome/json/OrderedJSON.h"

#include <concepts>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The codec of the camera's data model. Reading is strict (RecordCoding's rules: a required
// member missing, null or of the wrong kind fails the whole value, no text is read as a number
// and no number as a flag); the few answers the camera fills loosely are read member by member
// through CCAPIAnyKeyView. Writing keeps the members in declaration order and leaves absent
// ones out.
namespace korvane {

// A record of the data model: `static T decodeJSON(const JSONValue&)` throwing
// JSONValue::DecodingError, and, for what the client sends, `OrderedJSON encodeJSON() const`.
template <class T>
concept CCAPIDecodable = requires(const JSONValue& value) {
    { T::decodeJSON(value) } -> std::same_as<T>;
};
template <class T>
concept CCAPIEncodable = requires(const T& value) {
    { value.encodeJSON() } -> std::same_as<OrderedJSON>;
};

// Lets RecordCoding and the list and optional coders read nested records.
template <CCAPIDecodable T> struct JSONCoder<T> {
    static T decode(const JSONValue& value) { return T::decodeJSON(value); }
};

namespace CCAPICoding {

// Decodes a whole value; any failure inside becomes the client's decoding error.
template <class T> T decode(const JSONValue& value) {
    try {
        return JSONCoder<T>::decode(value);
    } catch (const JSONValue::DecodingError& error) {
        throw CCAPIError::decoding(error.message());
    }
}

// The same from an answer body; a body that is not JSON, the empty one included, fails alike.
template <class T> T decodeBytes(std::string_view bytes) {
    try {
        return RecordCoding::decodeBytes<T>(bytes);
    } catch (const JSONValue::DecodingError& error) {
        throw CCAPIError::decoding(error.message());
    }
}

inline OrderedJSON encodeValue(const std::string& value) {
    return OrderedJSON(value);
}
inline OrderedJSON encodeValue(std::int64_t value) {
    return OrderedJSON(value);
}
inline OrderedJSON encodeValue(double value) {
    return OrderedJSON(value);
}
inline OrderedJSON encodeValue(bool value) {
    return OrderedJSON(value);
}
template <CCAPIEncodable T> OrderedJSON encodeValue(const T& value) {
    return value.encodeJSON();
}
template <class T> OrderedJSON encodeValue(const std::vector<T>& values) {
    OrderedJSON::Array out;
    out.reserve(values.size());
    for (const auto& value : values) {
        out.push_back(encodeValue(value));
    }
    return OrderedJSON(std::move(out));
}

// The compact JSON text of a body.
template <class T> std::string encodeBytes(const T& value) {
    return OrderedJSON::text(encodeValue(value), 0);
}

} // namespace CCAPICoding

// Builds one JSON object member by member, in the order the members are put.
class CCAPIObjectWriter {
public:
    template <class T> CCAPIObjectWriter& put(std::string_view key, const T& value) {
        object_.setValue(key, CCAPICoding::encodeValue(value));
        return *this;
    }
    template <class T> CCAPIObjectWriter& putIfPresent(std::string_view key, const std::optional<T>& value) {
        if (value) {
            object_.setValue(key, CCAPICoding::encodeValue(*value));
        }
        return *this;
    }
    OrderedJSON take() { return OrderedJSON(std::move(object_)); }

private:
    OrderedJSON::Object object_;
};

// An object read with keys of any text: it lists every member name present and reads each
// member on its own, a member that does not decode being merely absent.
class CCAPIAnyKeyView {
public:
    // Throws JSONValue::DecodingError for a value that is not an object.
    explicit CCAPIAnyKeyView(const JSONValue& value, std::string_view type)
        : members_(RecordCoding::object(value, type)) {}

    // The names of all members, whatever their values, null included.
    std::set<std::string> keys() const {
        std::set<std::string> names;
        for (const auto& [name, value] : members_) {
            names.insert(name);
        }
        return names;
    }

    // Absent when the member is missing, null or does not decode as T.
    template <class T> std::optional<T> lenient(std::string_view key) const {
        auto found = members_.find(key);
        if (found == members_.end() || found->second.isNull()) {
            return std::nullopt;
        }
        try {
            return JSONCoder<T>::decode(found->second);
        } catch (const JSONValue::DecodingError&) {
            return std::nullopt;
        }
    }

private:
    const JSONValue::Object& members_;
};

// An enumeration carried as one of a fixed set of texts: the case of a text (none for any other
// text, compared exactly) and the text of a case.
template <class E, std::size_t N>
std::optional<E> caseOfRawValue(std::string_view text, const std::pair<E, std::string_view> (&cases)[N]) {
    for (const auto& [value, raw] : cases) {
        if (raw == text) {
            return value;
        }
    }
    return std::nullopt;
}

template <class E, std::size_t N>
std::string rawValueOfCase(E value, const std::pair<E, std::string_view> (&cases)[N]) {
    for (const auto& [candidate, raw] : cases) {
        if (candidate == value) {
            return std::string(raw);
        }
    }
    return {};
}

} // namespace korvane
