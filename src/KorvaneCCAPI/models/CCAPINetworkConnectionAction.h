#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <optional>
#include <string>

namespace korvane {

// An action on the camera's network connection. Only ever sent.
struct CCAPINetworkConnectionAction {
    std::string action;

    static CCAPINetworkConnectionAction decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPINetworkConnectionAction&) const = default;
};

} // namespace korvane
