#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <string>

namespace korvane {

// The folder the camera records to.
struct CCAPICurrentDirectory {
    std::string name;
    std::string path;

    static CCAPICurrentDirectory decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPICurrentDirectory&) const = default;
};

} // namespace korvane
