#pragma once

#include "KorvaneCore/json/JSONValue.h"
#include "KorvaneCore/json/ValueHash.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

// The assistant's payload of one recognised person. Read forgivingly: only the id is required, every
// other member that is missing, null or malformed takes its default.
struct PersonEntity {
    std::int64_t id = 0;
    std::optional<std::string> name;
    std::int64_t photoCount = 0;
    std::optional<std::string> portraitUrl;

    bool operator==(const PersonEntity&) const = default;
};

template <> struct JSONCoder<PersonEntity> {
    static JSONValue encode(const PersonEntity& value);
    static PersonEntity decode(const JSONValue& value);
};

} // namespace korvane

template <> struct std::hash<korvane::PersonEntity> {
    std::size_t operator()(const korvane::PersonEntity& v) const {
        return korvane::hashValues(v.id, v.name, v.photoCount, v.portraitUrl);
    }
};
