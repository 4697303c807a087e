#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <string>

namespace korvane {

// The owner's name registered in the camera.
struct CCAPIOwnerName {
    std::string ownername;

    static CCAPIOwnerName decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIOwnerName&) const = default;
};

} // namespace korvane
