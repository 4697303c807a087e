#pragma once

#include "KorvaneCore/json/JSONValue.h"
#include "KorvaneGraphQL/GraphQLDecodingError.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace korvane::KorvaneAPI {

// Specialised by the generated enumerations: `name`, `wireValues` and `cases`, both in
// declaration order.
template <class E> struct EnumTraits;

template <class E>
concept SchemaEnum = std::is_enum_v<E> && requires {
    EnumTraits<E>::name;
    EnumTraits<E>::wireValues;
    EnumTraits<E>::cases;
};

// The service's own string for a case.
template <SchemaEnum E> constexpr std::string_view wireValue(E value) {
    return EnumTraits<E>::wireValues[static_cast<std::size_t>(value)];
}

// The case whose wire value is exactly the text: no trimming, no case folding.
template <SchemaEnum E> constexpr std::optional<E> enumCase(std::string_view text) {
    const auto& wires = EnumTraits<E>::wireValues;
    for (std::size_t i = 0; i < wires.size(); ++i) {
        if (wires[i] == text) {
            return EnumTraits<E>::cases[i];
        }
    }
    return std::nullopt;
}

template <SchemaEnum E> constexpr std::span<const E> allCases() {
    return EnumTraits<E>::cases;
}

// A case hashes like its wire value as text, and so like its EnumValue.
template <SchemaEnum E> std::size_t enumHash(E value) {
    return std::hash<std::string_view>{}(wireValue(value));
}

template <SchemaEnum E> JSONValue enumJSON(E value) {
    return JSONValue(wireValue(value));
}

namespace detail {
// The type-independent part of EnumValue, compiled once rather than for every enumeration.
class EnumValueStorage {
public:
    static constexpr std::size_t unknown = static_cast<std::size_t>(-1);

    explicit EnumValueStorage(std::size_t index)
        : index_(index) {}
    EnumValueStorage(std::span<const std::string_view> wireValues, std::string raw);

    std::size_t index() const noexcept { return index_; }
    std::string_view raw(std::span<const std::string_view> wireValues) const noexcept {
        return index_ == unknown ? std::string_view(unknownRaw_) : wireValues[index_];
    }
    static std::string_view textOf(const JSONValue& json, std::vector<std::string> path);

private:
    std::size_t index_;
    std::string unknownRaw_;
};
} // namespace detail

// An enumeration value as it travels: a known case, or the raw string of a value this client does
// not know, kept and written back exactly as it came. Equal and hashed by its raw string.
template <SchemaEnum E> class EnumValue {
public:
    EnumValue(E value)
        : storage_(static_cast<std::size_t>(value)) {}
    // The known case when the text is one of the wire values, otherwise the text itself.
    explicit EnumValue(std::string raw)
        : storage_(EnumTraits<E>::wireValues, std::move(raw)) {}
    explicit EnumValue(std::string_view raw)
        : EnumValue(std::string(raw)) {}
    explicit EnumValue(const char* raw)
        : EnumValue(std::string(raw)) {}

    std::string_view rawValue() const noexcept { return storage_.raw(EnumTraits<E>::wireValues); }
    std::optional<E> knownCase() const {
        if (isKnown()) {
            return EnumTraits<E>::cases[storage_.index()];
        }
        return std::nullopt;
    }
    bool isKnown() const noexcept { return storage_.index() != detail::EnumValueStorage::unknown; }
    bool matches(E value) const { return rawValue() == wireValue(value); }

    std::size_t hashValue() const { return std::hash<std::string_view>{}(rawValue()); }
    JSONValue jsonValue() const { return JSONValue(rawValue()); }

    // A JSON string gives the value of that raw string; anything else is refused with
    // GraphQLDecodingError.
    static EnumValue fromJSON(const JSONValue& json, std::vector<std::string> path = {}) {
        return EnumValue(detail::EnumValueStorage::textOf(json, std::move(path)));
    }

    // The known values, in declaration order; no unknown value is listed.
    static std::vector<EnumValue> allValues() {
        std::vector<EnumValue> out;
        for (E c : EnumTraits<E>::cases) {
            out.emplace_back(c);
        }
        return out;
    }

    friend bool operator==(const EnumValue& a, const EnumValue& b) { return a.rawValue() == b.rawValue(); }
    friend bool operator==(const EnumValue& a, E b) { return a.matches(b); }

private:
    detail::EnumValueStorage storage_;
};

// What code that works over every enumeration alike needs of one of them.
struct EnumCatalogEntry {
    std::string_view name;
    std::span<const std::string_view> wireValues;
    // Conversion from text: the position of the case, or none.
    std::optional<std::size_t> (*caseIndex)(std::string_view text);
    // Reads the JSON string as a value of this enumeration and writes it back; `known` tells
    // whether it was one of the cases.
    struct RoundTrip {
        std::string written;
        bool known;
    };
    RoundTrip roundTrip(std::string_view raw) const;
};

template <SchemaEnum E> constexpr EnumCatalogEntry enumCatalogEntry() {
    return {
        EnumTraits<E>::name,
        EnumTraits<E>::wireValues,
        [](std::string_view text) -> std::optional<std::size_t> {
            if (auto c = enumCase<E>(text)) {
                return static_cast<std::size_t>(*c);
            }
            return std::nullopt;
        },
    };
}

} // namespace korvane::KorvaneAPI

template <korvane::KorvaneAPI::SchemaEnum E> struct std::hash<korvane::KorvaneAPI::EnumValue<E>> {
    std::size_t operator()(const korvane::KorvaneAPI::EnumValue<E>& value) const { return value.hashValue(); }
};
