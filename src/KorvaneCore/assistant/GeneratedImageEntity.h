#pragma once

#include "KorvaneCore/assistant/AssistantEntityImage.h"
#include "KorvaneCore/json/JSONValue.h"
#include "KorvaneCore/json/ValueHash.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

// The assistant's payload of one picture made or edited by the assistant; its id is that of the picture
// message holding it. Read forgivingly: only the id and the picture is required, every other member that is
// missing, null or malformed takes its default.
struct GeneratedImageEntity {
    std::int64_t id = 0;
    AssistantEntityImage image;

    bool operator==(const GeneratedImageEntity&) const = default;
};

template <> struct JSONCoder<GeneratedImageEntity> {
    static JSONValue encode(const GeneratedImageEntity& value);
    static GeneratedImageEntity decode(const JSONValue& value);
};

} // namespace korvane

template <> struct std::hash<korvane::GeneratedImageEntity> {
    std::size_t operator()(const korvane::GeneratedImageEntity& v) const {
        return korvane::hashValues(v.id, v.image);
    }
};
