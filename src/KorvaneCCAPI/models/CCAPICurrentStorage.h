#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <string>

namespace korvane {

// The storage the camera records to.
struct CCAPICurrentStorage {
    std::string name;
    std::string path;

    static CCAPICurrentStorage decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPICurrentStorage&) const = default;
};

} // namespace korvane
