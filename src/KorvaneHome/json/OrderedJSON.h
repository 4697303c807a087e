#pragma once

#include "Base/Error.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace korvane {

// The JSON value of every state file, log record and report. Objects keep their keys in the
// order they were read or first set, so a file written back keeps its layout and every key
// this program does not know. The writer produces exactly what JSON.stringify produces for
// the same value, so files stay byte-identical with the ones the command-line tool writes.
// Numbers are doubles, as the parser reads them; a number made from an integer is also kept
// exactly, and written as its digits (the same text as its double's wherever a double holds it).
class OrderedJSON {
public:
    enum class Kind { null, bool_, number, string, array, object };

    class Object;
    class ParseError;
    using Array = std::vector<OrderedJSON>;

    // An ordered sequence of uniquely keyed entries. Key comparison is by Unicode canonical
    // equivalence; lookups take the first matching entry.
    class Object {
    public:
        struct Entry;

        std::vector<Entry> entries;

        // Declared here and defined once Entry is complete: a vector of an incomplete type
        // may be declared but not copied, moved or destroyed.
        Object() noexcept;
        Object(const Object& other);
        Object(Object&& other) noexcept;
        Object& operator=(const Object& other);
        Object& operator=(Object&& other) noexcept;
        ~Object();
        // Applies setValue to each pair in order: a repeated key keeps its first position and
        // takes the last value.
        Object(std::initializer_list<std::pair<std::string, OrderedJSON>> pairs);
        explicit Object(const std::vector<std::pair<std::string, OrderedJSON>>& pairs);

        const OrderedJSON* value(std::string_view key) const;
        // Changing the returned value in place is the same as setting it back under the key.
        OrderedJSON* value(std::string_view key);
        // Replaces the value of an existing key in place, appends a new key at the end, and
        // with nothing (std::nullopt) removes the key.
        void setValue(std::string_view key, std::optional<OrderedJSON> value);
        void removeValue(std::string_view key);
        // In stored order, not in output order.
        std::vector<std::string> keys() const;
        std::optional<std::string> string(std::string_view key) const;
        std::string stringOrEmpty(std::string_view key) const;
        std::string idString() const;

        std::size_t size() const noexcept;
        bool empty() const noexcept;

        friend bool operator==(const Object& a, const Object& b);

    private:
        std::ptrdiff_t indexOf(std::string_view key) const;
    };

    OrderedJSON() noexcept = default;
    // Out of line: inlined moves of the storage make GCC warn about alternatives that are
    // not active at the call site.
    OrderedJSON(const OrderedJSON& other);
    OrderedJSON(OrderedJSON&& other) noexcept;
    OrderedJSON& operator=(const OrderedJSON& other);
    OrderedJSON& operator=(OrderedJSON&& other) noexcept;
    ~OrderedJSON();
    OrderedJSON(std::nullptr_t) noexcept {}
    OrderedJSON(bool value) noexcept
        : storage_(value) {}
    // A whole number keeps its exact value, so that one read as an integer is written back digit
    // for digit even beyond 2^53, where the nearest double would change it. An unsigned value
    // beyond the signed 64-bit range is held as a double.
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    OrderedJSON(T value) noexcept {
        if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(std::int64_t)) {
            if (value > static_cast<T>(std::numeric_limits<std::int64_t>::max())) {
                storage_ = static_cast<double>(value);
                return;
            }
        }
        storage_ = static_cast<std::int64_t>(value);
    }
    template <std::floating_point T>
    OrderedJSON(T value) noexcept
        : storage_(static_cast<double>(value)) {}
    OrderedJSON(std::string value) noexcept
        : storage_(std::move(value)) {}
    OrderedJSON(std::string_view value)
        : storage_(std::string(value)) {}
    OrderedJSON(const char* value)
        : storage_(std::string(value)) {}
    OrderedJSON(Array value) noexcept
        : storage_(std::move(value)) {}
    OrderedJSON(Object value) noexcept
        : storage_(std::move(value)) {}

    Kind kind() const noexcept {
        return storage_.index() == integerIndex ? Kind::number : static_cast<Kind>(storage_.index());
    }
    bool isNull() const noexcept { return kind() == Kind::null; }

    // The payload when the value is of that case, else nothing.
    std::optional<bool> boolValue() const noexcept;
    // A number made from an integer gives its nearest double here; integerValue gives it exactly.
    std::optional<double> numberValue() const noexcept;
    // The exact value of a number made from an integer; nothing for every other value, a number
    // made from a double (and every parsed number) included.
    std::optional<std::int64_t> integerValue() const noexcept;
    const std::string* stringValue() const noexcept;
    const Array* arrayValue() const noexcept;
    Array* arrayValue() noexcept;
    const Object* objectValue() const noexcept;
    Object* objectValue() noexcept;
    // The value under the key when this is an object; nothing for every other case.
    const OrderedJSON* member(std::string_view key) const;

    // Strict parse of UTF-8 bytes; a leading byte order mark is skipped. Throws ParseError.
    static OrderedJSON parse(std::string_view bytes);
    static OrderedJSON parse(std::span<const std::uint8_t> bytes);
    // The same, but each element of the array under `key` of the top-level object is handed to
    // `element` as soon as it is read, in order, and that member reads as an empty array: a large
    // array is never held whole. As a repeated key takes its last value, `element` is called
    // with nothing when the key comes again: what it was handed so far is to be forgotten.
    static OrderedJSON parse(std::span<const std::uint8_t> bytes, std::string_view key,
                             const std::function<void(std::optional<OrderedJSON>)>& element);

    // The JSON text; an indent width of 0 or less gives compact text.
    static std::string text(const OrderedJSON& value, int indent);
    // The pretty-printed form of every state file: indent width 2 and a final line feed.
    static std::string fileData(const OrderedJSON& value);
    // Appends the text of the value as if it stood at `depth` in an enclosing document.
    static void write(std::string& out, int indent, int depth, const OrderedJSON& value);
    // The same for an object, without making a value of it first.
    static void write(std::string& out, int indent, int depth, const Object& object);
    // Appends the quoted and escaped string literal.
    static void writeString(std::string_view text, std::string& out);
    // The number text of JSON.stringify: shortest round-trip digits, `null` when not finite.
    static std::string formatNumber(double value);

    // Structural equality: numbers by their exact values (an integer equals the double of the same
    // value, 0 equals -0, NaN equals nothing), texts by canonical equivalence, object entries
    // pairwise in stored order.
    friend bool operator==(const OrderedJSON& a, const OrderedJSON& b);

private:
    // Alternatives in the order of Kind, then the exact form of a number made from an integer.
    std::variant<std::monostate, bool, double, std::string, Array, Object, std::int64_t> storage_;
    static constexpr std::size_t integerIndex = 6;
};

struct OrderedJSON::Object::Entry {
    std::string key;
    OrderedJSON value;

    friend bool operator==(const Entry& a, const Entry& b);
};

inline OrderedJSON::Object::Object() noexcept = default;
inline OrderedJSON::Object::Object(const Object& other) = default;
inline OrderedJSON::Object::Object(Object&& other) noexcept = default;
inline OrderedJSON::Object& OrderedJSON::Object::operator=(const Object& other) = default;
inline OrderedJSON::Object& OrderedJSON::Object::operator=(Object&& other) noexcept = default;
inline OrderedJSON::Object::~Object() = default;
inline std::size_t OrderedJSON::Object::size() const noexcept {
    return entries.size();
}
inline bool OrderedJSON::Object::empty() const noexcept {
    return entries.empty();
}

// Inline: the parser and the writer, each in a file of its own, read every value through these.
inline std::optional<bool> OrderedJSON::boolValue() const noexcept {
    if (const bool* value = std::get_if<bool>(&storage_)) {
        return *value;
    }
    return std::nullopt;
}

inline std::optional<double> OrderedJSON::numberValue() const noexcept {
    if (const double* value = std::get_if<double>(&storage_)) {
        return *value;
    }
    if (const std::int64_t* value = std::get_if<std::int64_t>(&storage_)) {
        return static_cast<double>(*value);
    }
    return std::nullopt;
}

inline std::optional<std::int64_t> OrderedJSON::integerValue() const noexcept {
    if (const std::int64_t* value = std::get_if<std::int64_t>(&storage_)) {
        return *value;
    }
    return std::nullopt;
}

inline const std::string* OrderedJSON::stringValue() const noexcept {
    return std::get_if<std::string>(&storage_);
}
inline const OrderedJSON::Array* OrderedJSON::arrayValue() const noexcept {
    return std::get_if<Array>(&storage_);
}
inline OrderedJSON::Array* OrderedJSON::arrayValue() noexcept {
    return std::get_if<Array>(&storage_);
}
inline const OrderedJSON::Object* OrderedJSON::objectValue() const noexcept {
    return std::get_if<Object>(&storage_);
}
inline OrderedJSON::Object* OrderedJSON::objectValue() noexcept {
    return std::get_if<Object>(&storage_);
}

// Thrown for every parse failure. `offset` is a byte offset into the input (after a byte
// order mark, if there was one).
class OrderedJSON::ParseError : public Error {
public:
    ParseError(std::int64_t offset, std::string reason);

    std::int64_t offset;
    std::string reason;
};

} // namespace korvane
