#pragma once

#include "KorvaneGraphQL/GraphQLDecodingError.h"
#include "KorvaneCore/JSONValue.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace korvane::KorvaneAPI {

// Specialised by the generated enumerations: `name`, `wireValues` and `cases`, both in
// declaration order.
template <class E>
struct EnumTraits;

template <class E>
concept SchemaEnum = std::is_enum_v<E> && requires {
    EnumTraits<E>::name;
    EnumTraits<E>::wireValues;
    EnumTraits<E>::cases;
};

// The service's own string for a case.
template <SchemaEnum E>
constexpr std::string_view wireValue(E value) {
    return EnumTraits<E>::wireValues[static_cast<std::size_t>(value)];
}

// The case whose wire value is exactly the text: no trimming, no case folding.
template <SchemaEnum E>
constexpr std::optional<E> enumCase(std::string_view text) {
    const auto& wires = EnumTraits<E>::wireValues;
    for (std::size_t i = 0; i < wires.size(); ++i)
        if (wires[i] == text)
            return EnumTraits<E>::cases[i];
    return std::nullopt;
}

template <SchemaEnum E>
constexpr std::span<const E> allCases() {
    return EnumTraits<E>::cases;
}

// A case hashes like its wire value as text, and so like its EnumValue.
template <SchemaEnum E>
std::size_t enumHash(E value) {
    return std::hash<std::string_view>{}(wireValue(value));
}

template <SchemaEnum E>
JSONValue enumJSON(E value) {
    return JSONValue(wireValue(value));
}

// An enumeration value as it travels: a known case, or the raw string of a value this client does
// not know, kept and written back exactly as it came. Equal and hashed by its raw string.
template <SchemaEnum E>
class EnumValue {
public:
    EnumValue(E value) : value_(value) {}
    // The known case when the text is one of the wire values, otherwise the text itself.
    explicit EnumValue(std::string raw) {
        if (auto c = enumCase<E>(raw))
            value_ = *c;
        else
            value_ = std::move(raw);
    }
    explicit EnumValue(std::string_view raw) : EnumValue(std::string(raw)) {}
    explicit EnumValue(const char* raw) : EnumValue(std::string(raw)) {}

    std::string_view rawValue() const {
        if (const auto* c = std::get_if<E>(&value_))
            return wireValue(*c);
        return std::get<std::string>(value_);
    }
    std::optional<E> knownCase() const {
        if (const auto* c = std::get_if<E>(&value_))
            return *c;
        return std::nullopt;
    }
    bool isKnown() const { return std::holds_alternative<E>(value_); }
    bool matches(E value) const { return rawValue() == wireValue(value); }

    std::size_t hashValue() const { return std::hash<std::string_view>{}(rawValue()); }
    JSONValue jsonValue() const { return JSONValue(rawValue()); }

    // A JSON string gives the value of that raw string; anything else is refused.
    static EnumValue fromJSON(const JSONValue& json, std::vector<std::string> path = {}) {
        if (const auto* s = json.stringValue())
            return EnumValue(*s);
        throw GraphQLDecodingError(GraphQLDecodingError::Kind::couldNotConvert, std::move(path), json, "String");
    }

    // The known values, in declaration order; no unknown value is listed.
    static std::vector<EnumValue> allValues() {
        std::vector<EnumValue> out;
        for (E c : EnumTraits<E>::cases)
            out.emplace_back(c);
        return out;
    }

    friend bool operator==(const EnumValue& a, const EnumValue& b) { return a.rawValue() == b.rawValue(); }
    friend bool operator==(const EnumValue& a, E b) { return a.matches(b); }

private:
    std::variant<E, std::string> value_;
};

// What code that works over every enumeration alike needs of one of them.
struct EnumCatalogEntry {
    std::string_view name;
    std::span<const std::string_view> wireValues;
    // Conversion from text: the position of the case, or none.
    std::optional<std::size_t> (*caseIndex)(std::string_view text);
    // Reads the JSON string through an EnumValue and writes it back; `known` tells which it was.
    struct RoundTrip {
        std::string written;
        bool known;
    };
    RoundTrip (*roundTrip)(std::string_view raw);
};

template <SchemaEnum E>
constexpr EnumCatalogEntry enumCatalogEntry() {
    return {
        EnumTraits<E>::name,
        EnumTraits<E>::wireValues,
        [](std::string_view text) -> std::optional<std::size_t> {
            if (auto c = enumCase<E>(text))
                return static_cast<std::size_t>(*c);
            return std::nullopt;
        },
        [](std::string_view raw) {
            auto value = EnumValue<E>::fromJSON(JSONValue(raw));
            return EnumCatalogEntry::RoundTrip{*value.jsonValue().stringValue(), value.isKnown()};
        },
    };
}

} // namespace korvane::KorvaneAPI

template <korvane::KorvaneAPI::SchemaEnum E>
struct std::hash<korvane::KorvaneAPI::EnumValue<E>> {
    std::size_t operator()(const korvane::KorvaneAPI::EnumValue<E>& value) const { return value.hashValue(); }
};
