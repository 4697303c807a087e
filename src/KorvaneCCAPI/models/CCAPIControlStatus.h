#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <optional>
#include <string>

namespace korvane {

// A two-state control, "on" or "off".
struct CCAPIControlStatus {
    std::optional<std::string> status;

    static CCAPIControlStatus decodeJSON(const JSONValue& json);
    bool operator==(const CCAPIControlStatus&) const = default;
};

} // namespace korvane
