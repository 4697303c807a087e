#pragma once

#include "KorvaneCore/json/JSONValue.h"
#include "KorvaneCore/json/ValueHash.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

// A picture of a library item as the assistant's data refers to it. Built from its fields as they
// come; only reading from JSON checks anything.
struct AssistantEntityImage {
    std::string url;
    std::optional<double> width;  // pixels
    std::optional<double> height; // pixels
    std::optional<std::string> blurhash;
    std::optional<std::int64_t> rotation; // degrees

    // width / height when both are known and positive.
    std::optional<double> aspectRatio() const;

    bool operator==(const AssistantEntityImage&) const = default;
};

// Reading fails only for the URL (missing, not a string, or empty: "An entity image needs a
// URL"); a size, placeholder or rotation that cannot be read is left out.
template <> struct JSONCoder<AssistantEntityImage> {
    static JSONValue encode(const AssistantEntityImage& image);
    static AssistantEntityImage decode(const JSONValue& value);
};

} // namespace korvane

template <> struct std::hash<korvane::AssistantEntityImage> {
    std::size_t operator()(const korvane::AssistantEntityImage& v) const {
        return korvane::hashValues(v.url, v.width, v.height, v.blurhash, v.rotation);
    }
};
