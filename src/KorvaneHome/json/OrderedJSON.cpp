/*
 * Looks up and edits the entries of a JSON object and decides when two JSON values are equal.
 * Reads and edits by key go through one linear search, so a lookup, a replacement and a removal
 * agree on which entry a key names. Equality recurses from a value into its array or object and
 * back for each nested value, with numbers compared by exact value instead of by how they are
 * stored.
 */
#include "KorvaneHome/json/OrderedJSON.h"

#include "Text/Text.h"

namespace korvane {

// ---- Object ----

OrderedJSON::Object::Object(std::initializer_list<std::pair<std::string, OrderedJSON>> pairs) {
    entries.reserve(pairs.size());
    for (const auto& [key, value] : pairs) {
        // Each call searches the entries added so far, so building from n distinct keys takes on
        // the order of n squared comparisons.
        setValue(key, value);
    }
}

OrderedJSON::Object::Object(const std::vector<std::pair<std::string, OrderedJSON>>& pairs) {
    entries.reserve(pairs.size());
    for (const auto& [key, value] : pairs) {
        setValue(key, value);
    }
}

std::ptrdiff_t OrderedJSON::Object::indexOf(std::string_view key) const {
    // Equal bytes are the usual answer, and two different ASCII keys are never equivalent: the
    // general comparison is left for keys outside ASCII.
    const bool keyIsASCII = Text::isASCII(key);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string& candidate = entries[i].key;
        if (candidate == key) {
            return static_cast<std::ptrdiff_t>(i);
        }
        // Both sides have to be ASCII to skip: the Kelvin sign U+212A is canonically equivalent to
        // the letter K, so an ASCII key can match a candidate outside ASCII.
        if (keyIsASCII && Text::isASCII(candidate)) {
            continue;
        }
        if (Text::canonicallyEqual(candidate, key)) {
            return static_cast<std::ptrdiff_t>(i);
        }
    }
    return -1;
}

// The pointer leads into the entries vector: appending or removing an entry can leave it dangling.
const OrderedJSON* OrderedJSON::Object::value(std::string_view key) const {
    std::ptrdiff_t i = indexOf(key);
    return i < 0 ? nullptr : &entries[static_cast<std::size_t>(i)].value;
}

OrderedJSON* OrderedJSON::Object::value(std::string_view key) {
    std::ptrdiff_t i = indexOf(key);
    return i < 0 ? nullptr : &entries[static_cast<std::size_t>(i)].value;
}

void OrderedJSON::Object::setValue(std::string_view key, std::optional<OrderedJSON> value) {
    std::ptrdiff_t i = indexOf(key);
    // A JSON null is a value and gets stored; only an empty optional removes.
    if (value) {
        if (i >= 0) {
            // The stored key keeps its own spelling, even when the given key is equivalent but has
            // different bytes.
            entries[static_cast<std::size_t>(i)].value = std::move(*value);
        } else {
            entries.push_back(Entry{std::string(key), std::move(*value)});
        }
    } else if (i >= 0) {
        entries.erase(entries.begin() + i);
    }
}

void OrderedJSON::Object::removeValue(std::string_view key) {
    setValue(key, std::nullopt);
}

std::vector<std::string> OrderedJSON::Object::keys() const {
    std::vector<std::string> result;
    result.reserve(entries.size());
    for (const auto& entry : entries) {
        result.push_back(entry.key);
    }
    return result;
}

std::optional<std::string> OrderedJSON::Object::string(std::string_view key) const {
    const OrderedJSON* found = value(key);
    if (found == nullptr) {
        return std::nullopt;
    }
    if (const std::string* text = found->stringValue()) {
        return *text;
    }
    return std::nullopt;
}

std::string OrderedJSON::Object::stringOrEmpty(std::string_view key) const {
    return string(key).value_or(std::string());
}

std::string OrderedJSON::Object::idString() const {
    return stringOrEmpty("id");
}

bool operator==(const OrderedJSON::Object::Entry& a, const OrderedJSON::Object::Entry& b) {
    return Text::canonicallyEqual(a.key, b.key) && a.value == b.value;
}

bool operator==(const OrderedJSON::Object& a, const OrderedJSON::Object& b) {
    return a.entries == b.entries;
}

// ---- Values ----

OrderedJSON::OrderedJSON(const OrderedJSON& other) = default;
// A moved-from value keeps its kind: a moved-from array is still an array, not null.
OrderedJSON::OrderedJSON(OrderedJSON&& other) noexcept = default;
OrderedJSON& OrderedJSON::operator=(const OrderedJSON& other) = default;
OrderedJSON& OrderedJSON::operator=(OrderedJSON&& other) noexcept = default;
OrderedJSON::~OrderedJSON() = default;

// A null pointer means no object or no such key; a member holding JSON null gives a valid pointer.
const OrderedJSON* OrderedJSON::member(std::string_view key) const {
    const Object* object = objectValue();
    return object == nullptr ? nullptr : object->value(key);
}

namespace {

// True when the double is exactly the integer: whole, within the 64-bit range and of the same
// value (not merely the integer's nearest double, which many integers beyond 2^53 share).
bool sameNumber(std::int64_t integer, double value) {
    constexpr double limit = 9223372036854775808.0; // 2^63
    // Written as a negation so that NaN fails too. The upper bound is exclusive because 2^63 does
    // not fit the integer, and casting an out-of-range double is undefined.
    if (!(value >= -limit && value < limit)) {
        return false;
    }
    const auto whole = static_cast<std::int64_t>(value);
    // 2.5 truncates to 2 and fails the first test. The integer 9007199254740993 against the double
    // 9007199254740992 fails the second, though converting that integer to double would make them
    // equal.
    return static_cast<double>(whole) == value && whole == integer;
}

// Both values must be numbers, since numberValue is dereferenced unchecked.
bool sameNumber(const OrderedJSON& a, const OrderedJSON& b) {
    const std::optional<std::int64_t> x = a.integerValue();
    const std::optional<std::int64_t> y = b.integerValue();
    if (x && y) {
        return *x == *y;
    }
    if (x) {
        return sameNumber(*x, *b.numberValue());
    }
    if (y) {
        return sameNumber(*y, *a.numberValue());
    }
    return *a.numberValue() == *b.numberValue();
}

} // namespace

bool operator==(const OrderedJSON& a, const OrderedJSON& b) {
    // An integer and a double share the kind number, so 1 and 1.0 get past this test.
    if (a.kind() != b.kind()) {
        return false;
    }
    switch (a.kind()) {
    case OrderedJSON::Kind::null:
        return true;
    case OrderedJSON::Kind::bool_:
        return *a.boolValue() == *b.boolValue();
    case OrderedJSON::Kind::number:
        return sameNumber(a, b);
    case OrderedJSON::Kind::string:
        return Text::canonicallyEqual(*a.stringValue(), *b.stringValue());
    case OrderedJSON::Kind::array:
        return *a.arrayValue() == *b.arrayValue();
    case OrderedJSON::Kind::object:
        return *a.objectValue() == *b.objectValue();
    }
    return false;
}

} // namespace korvane
