#pragma once

#include "KorvaneCore/assistant/AssistantEntityImage.h"
#include "KorvaneCore/json/JSONValue.h"
#include "KorvaneCore/json/ValueHash.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

// The assistant's payload of one video. Read forgivingly: only the id is required, every
// other member that is missing, null or malformed takes its default.
struct VideoEntity {
    std::int64_t id = 0;
    std::string title;
    std::optional<AssistantEntityImage> poster;
    std::optional<double> durationSeconds;
    std::string status = "completed";
    std::optional<double> createdAt;

    bool operator==(const VideoEntity&) const = default;
};

template <> struct JSONCoder<VideoEntity> {
    static JSONValue encode(const VideoEntity& value);
    static VideoEntity decode(const JSONValue& value);
};

} // namespace korvane

template <> struct std::hash<korvane::VideoEntity> {
    std::size_t operator()(const korvane::VideoEntity& v) const {
        return korvane::hashValues(v.id, v.title, v.poster, v.durationSeconds, v.status, v.createdAt);
    }
};
