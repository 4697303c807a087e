#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <optional>
#include <string>

namespace korvane {

// The body of high-frequency flicker detection; "apply_result" only when present.
struct CCAPIHFFlickerDetectionRequest {
    std::string action;
    std::optional<bool> applyResult;

    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIHFFlickerDetectionRequest&) const = default;
};

} // namespace korvane
