#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <cstdint>
#include <optional>

namespace korvane {

// Shots and movie time left: "recordableshots" and "remainingtime".
struct CCAPIRecordable {
    std::optional<std::int64_t> stillImage;
    std::optional<std::int64_t> movieDuration;

    static CCAPIRecordable decodeJSON(const JSONValue& json);
    bool operator==(const CCAPIRecordable&) const = default;
};

} // namespace korvane
