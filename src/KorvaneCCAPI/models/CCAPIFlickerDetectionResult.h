#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <optional>
#include <string>

namespace korvane {

// The outcome of flicker detection; every member optional, a mistyped one fails the answer.
struct CCAPIFlickerDetectionResult {
    std::optional<std::string> result;

    static CCAPIFlickerDetectionResult decodeJSON(const JSONValue& json);
    bool operator==(const CCAPIFlickerDetectionResult&) const = default;
};

} // namespace korvane
