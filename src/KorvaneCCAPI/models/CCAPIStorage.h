#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

// One storage medium of the camera.
struct CCAPIStorage {
    std::string name;
    std::optional<std::string> path;
    std::optional<std::string> url;
    std::optional<std::string> accessCapability;
    std::optional<std::int64_t> maxSize;
    std::optional<std::int64_t> spaceSize;
    std::optional<std::int64_t> contentsNumber;

    static CCAPIStorage decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIStorage&) const = default;

    // The path when present, else the URL.
    std::optional<std::string> pathOrURL() const;
};

} // namespace korvane
