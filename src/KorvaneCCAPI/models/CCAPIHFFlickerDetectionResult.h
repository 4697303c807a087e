#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <optional>
#include <string>

namespace korvane {

// The outcome of high-frequency flicker detection, with the frequency and shutter speed found.
struct CCAPIHFFlickerDetectionResult {
    std::optional<std::string> result;
    std::optional<std::string> frequency;
    std::optional<std::string> tv;

    static CCAPIHFFlickerDetectionResult decodeJSON(const JSONValue& json);
    bool operator==(const CCAPIHFFlickerDetectionResult&) const = default;
};

} // namespace korvane
