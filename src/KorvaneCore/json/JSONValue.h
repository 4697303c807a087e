#pragma once

#include "Base/Error.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace korvane {

// An untyped JSON value: the parts of the service's answers whose shape the program does not fix
// (tool inputs and outputs, data parts of streamed messages, free-form fields).
//
// Numbers keep the distinction the service's JSON makes in practice: a number that is whole and
// fits a signed 64-bit integer is an `int`, anything else a `double`. An `int` never equals a
// `double`, whatever their numbers.
class JSONValue {
public:
    enum class Kind { bool_, int_, double_, string, array, object, null };

    using Array = std::vector<JSONValue>;
    // Members have no order of their own; kept sorted, they are always written in key order.
    using Object = std::map<std::string, JSONValue, std::less<>>;

    // Output options of the writer.
    struct Formatting {
        bool prettyPrinted = false;
        bool withoutEscapingSlashes = false;
    };

    // Thrown when bytes are not one JSON value.
    class ParseError : public Error {
    public:
        using Error::Error;
    };

    // Thrown when a value does not fit the type it is decoded as.
    class DecodingError : public Error {
    public:
        using Error::Error;
    };

    // Thrown by a bounded parse when the value would hold more than it allows.
    class TooLarge : public ParseError {
    public:
        using ParseError::ParseError;
    };

    JSONValue() noexcept = default; // null
    JSONValue(std::nullptr_t) noexcept {}
    JSONValue(bool value)
        : storage_(value) {}
    template <class Integer>
        requires(std::is_integral_v<Integer> && !std::is_same_v<Integer, bool> &&
                 (std::is_signed_v<Integer> || sizeof(Integer) < sizeof(std::int64_t)))
    JSONValue(Integer value)
        : storage_(static_cast<std::int64_t>(value)) {}
    JSONValue(double value)
        : storage_(value) {}
    JSONValue(const char* value)
        : storage_(std::string(value)) {}
    JSONValue(std::string_view value)
        : storage_(std::string(value)) {}
    JSONValue(std::string value)
        : storage_(std::move(value)) {}
    JSONValue(Array value)
        : storage_(std::move(value)) {}
    JSONValue(Object value)
        : storage_(std::move(value)) {}

    // Literal helpers: `JSONValue::array({1, "a"})`, `JSONValue::object({{"k", true}})`.
    // A repeated key in an object literal is a programming error and aborts.
    static JSONValue array(std::initializer_list<JSONValue> elements);
    static JSONValue object(std::initializer_list<std::pair<const std::string, JSONValue>> members);

    // Parses bytes holding one JSON value (top-level scalars allowed). Throws ParseError.
    static JSONValue fromJSONData(std::string_view bytes);
    // The same, answering none for anything that does not parse.
    static std::optional<JSONValue> fromJSONString(std::string_view text);
    // Parses as `fromJSONData`, but throws TooLarge as soon as the value would hold more than
    // `heldLimit` bytes as `heldBytes` counts them: a text of a great many small values (a few
    // bytes each as text, tens of bytes each in memory) is refused before it fills memory.
    static JSONValue fromJSONData(std::string_view bytes, std::size_t heldLimit);

    // Converts any value that has a `JSONCoder` (see below).
    template <class T> static JSONValue encoding(const T& value);
    // Converts the value to T through its `JSONCoder`. Throws DecodingError.
    template <class T> T decode() const;

    Kind kind() const noexcept { return static_cast<Kind>(storage_.index()); }
    bool isNull() const noexcept { return kind() == Kind::null; }

    std::optional<bool> boolValue() const;
    // The integer; for a `double`, the integer when the number is whole and fits 64 bits.
    std::optional<std::int64_t> intValue() const;
    // The number; for an `int`, the integer as a floating-point number.
    std::optional<double> doubleValue() const;
    const std::string* stringValue() const;
    const Array* arrayValue() const;
    const Object* objectValue() const;

    // The member for a key of an object; none for a missing key or another kind.
    const JSONValue* operator[](std::string_view key) const;
    const JSONValue* operator[](const char* key) const { return (*this)[std::string_view(key)]; }
    // The element of an array when 0 <= position < count; none otherwise.
    const JSONValue* operator[](std::ptrdiff_t position) const;
    const JSONValue* operator[](int position) const { return (*this)[static_cast<std::ptrdiff_t>(position)]; }

    // Writes the value; "null" when it cannot be written (a number that is not finite).
    std::string jsonString(Formatting formatting) const;
    std::string jsonString() const;
    // Compact, slashes not escaped.
    std::string compactJSONString() const;
    // Pretty printed, slashes not escaped; when 1 <= maxLength < the text's length in
    // characters, the first maxLength characters, a line end and "…".
    std::string prettyJSONString(std::ptrdiff_t maxLength = 0) const;

    bool operator==(const JSONValue&) const = default;

    // Consistent with ==: both zeros hash alike, members hash independently of their order.
    std::size_t hash() const noexcept;

    // About what the value holds in memory: the room of each value and of each member's entry,
    // and the bytes of its texts and keys. What bounds on kept values are counted in.
    std::size_t heldBytes() const noexcept;
    static constexpr std::size_t valueRoom = 64;  // one value, its kind and its storage
    static constexpr std::size_t memberRoom = 96; // a member's entry beside its value: node and key

private:
    std::variant<bool, std::int64_t, double, std::string, Array, Object, std::monostate> storage_{
        std::monostate{}};
};

// How a type converts to and from a JSONValue. Specialise for your own types
// (`static JSONValue encode(const T&)`, `static T decode(const JSONValue&)`).
template <class T> struct JSONCoder;

template <> struct JSONCoder<JSONValue> {
    static JSONValue encode(const JSONValue& value) { return value; }
    static JSONValue decode(const JSONValue& value) { return value; }
};

template <> struct JSONCoder<bool> {
    static JSONValue encode(bool value) { return value; }
    static bool decode(const JSONValue& value) {
        if (auto b = value.boolValue()) {
            return *b;
        }
        throw JSONValue::DecodingError("Expected to decode Bool");
    }
};

template <class Integer>
    requires(std::is_integral_v<Integer> && !std::is_same_v<Integer, bool>)
struct JSONCoder<Integer> {
    static JSONValue encode(Integer value) {
        if constexpr (std::is_unsigned_v<Integer> && sizeof(Integer) >= sizeof(std::int64_t)) {
            if (value > static_cast<Integer>(INT64_MAX)) {
                return static_cast<double>(value);
            }
            return static_cast<std::int64_t>(value);
        } else {
            return static_cast<std::int64_t>(value);
        }
    }
    static Integer decode(const JSONValue& value) {
        auto i = value.intValue();
        if (!i || !std::in_range<Integer>(*i)) {
            throw JSONValue::DecodingError("Expected to decode an integer");
        }
        return static_cast<Integer>(*i);
    }
};

template <> struct JSONCoder<double> {
    static JSONValue encode(double value) { return value; }
    static double decode(const JSONValue& value) {
        if (auto d = value.doubleValue()) {
            return *d;
        }
        throw JSONValue::DecodingError("Expected to decode Double");
    }
};

template <> struct JSONCoder<std::string> {
    static JSONValue encode(const std::string& value) { return value; }
    static std::string decode(const JSONValue& value) {
        if (auto s = value.stringValue()) {
            return *s;
        }
        throw JSONValue::DecodingError("Expected to decode String");
    }
};

template <class T> struct JSONCoder<std::optional<T>> {
    static JSONValue encode(const std::optional<T>& value) {
        return value ? JSONCoder<T>::encode(*value) : JSONValue();
    }
    static std::optional<T> decode(const JSONValue& value) {
        if (value.isNull()) {
            return std::nullopt;
        }
        return JSONCoder<T>::decode(value);
    }
};

template <class T> struct JSONCoder<std::vector<T>> {
    static JSONValue encode(const std::vector<T>& values) {
        JSONValue::Array out;
        out.reserve(values.size());
        for (const auto& v : values) {
            out.push_back(JSONCoder<T>::encode(v));
        }
        return out;
    }
    static std::vector<T> decode(const JSONValue& value) {
        const auto* array = value.arrayValue();
        if (!array) {
            throw JSONValue::DecodingError("Expected to decode Array");
        }
        std::vector<T> out;
        out.reserve(array->size());
        for (const auto& v : *array) {
            out.push_back(JSONCoder<T>::decode(v));
        }
        return out;
    }
};

template <class T, class Compare> struct JSONCoder<std::map<std::string, T, Compare>> {
    static JSONValue encode(const std::map<std::string, T, Compare>& values) {
        JSONValue::Object out;
        for (const auto& [k, v] : values) {
            out.emplace(k, JSONCoder<T>::encode(v));
        }
        return out;
    }
    static std::map<std::string, T, Compare> decode(const JSONValue& value) {
        const auto* object = value.objectValue();
        if (!object) {
            throw JSONValue::DecodingError("Expected to decode Dictionary");
        }
        std::map<std::string, T, Compare> out;
        for (const auto& [k, v] : *object) {
            out.emplace(k, JSONCoder<T>::decode(v));
        }
        return out;
    }
};

template <class T> JSONValue JSONValue::encoding(const T& value) {
    return JSONCoder<std::remove_cvref_t<T>>::encode(value);
}

template <class T> T JSONValue::decode() const {
    return JSONCoder<T>::decode(*this);
}

} // namespace korvane

template <> struct std::hash<korvane::JSONValue> {
    std::size_t operator()(const korvane::JSONValue& value) const noexcept { return value.hash(); }
};
