#pragma once

#include "KorvaneCore/assistant/AssistantEntityImage.h"
#include "KorvaneCore/json/JSONValue.h"
#include "KorvaneCore/json/ValueHash.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

// The assistant's payload of one dream: a dated item with a status, a cover and a photo count. Read
// forgivingly: only the id is required, every other member that is missing, null or malformed takes its
// default.
struct DreamEntity {
    std::int64_t id = 0;
    std::optional<std::string> title;
    std::string date;
    std::string status = "pending";
    std::optional<AssistantEntityImage> cover;
    std::int64_t photoCount = 0;
    // The title when there is one and it is not empty, else the date.
    std::string label() const;

    bool operator==(const DreamEntity&) const = default;
};

template <> struct JSONCoder<DreamEntity> {
    static JSONValue encode(const DreamEntity& value);
    static DreamEntity decode(const JSONValue& value);
};

} // namespace korvane

template <> struct std::hash<korvane::DreamEntity> {
    std::size_t operator()(const korvane::DreamEntity& v) const {
        return korvane::hashValues(v.id, v.title, v.date, v.status, v.cover, v.photoCount);
    }
};
