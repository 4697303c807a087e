#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <string>

namespace korvane {

// The copyright text registered in the camera.
struct CCAPICopyright {
    std::string copyright;

    static CCAPICopyright decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPICopyright&) const = default;
};

} // namespace korvane
