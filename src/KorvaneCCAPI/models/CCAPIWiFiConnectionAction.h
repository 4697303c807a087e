#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <optional>
#include <string>

namespace korvane {

// An action on the camera's Wi-Fi connection. Only ever sent.
struct CCAPIWiFiConnectionAction {
    std::string action;

    static CCAPIWiFiConnectionAction decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIWiFiConnectionAction&) const = default;
};

} // namespace korvane
