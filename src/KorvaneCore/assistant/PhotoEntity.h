#pragma once

#include "KorvaneCore/assistant/AssistantEntityImage.h"
#include "KorvaneCore/json/JSONValue.h"
#include "KorvaneCore/json/ValueHash.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

// The assistant's payload of one photo. Read forgivingly: only the id and a picture (a thumbnail or an
// original) is required, every other member that is missing, null or malformed takes its default.
struct PhotoEntity {
    std::int64_t id = 0;
    std::string name;
    AssistantEntityImage thumbnail;
    AssistantEntityImage original;
    std::int64_t rotation = 0;
    std::optional<std::int64_t> originalRotation;
    std::optional<AssistantEntityImage> edited;
    std::optional<double> capturedAt;
    std::optional<std::string> place;
    std::optional<double> latitude;
    std::optional<double> longitude;

    bool operator==(const PhotoEntity&) const = default;
};

template <> struct JSONCoder<PhotoEntity> {
    static JSONValue encode(const PhotoEntity& value);
    static PhotoEntity decode(const JSONValue& value);
};

} // namespace korvane

template <> struct std::hash<korvane::PhotoEntity> {
    std::size_t operator()(const korvane::PhotoEntity& v) const {
        return korvane::hashValues(v.id, v.name, v.thumbnail, v.original, v.rotation, v.originalRotation,
                                   v.edited, v.capturedAt, v.place, v.latitude, v.longitude);
    }
};
