#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <optional>
#include <string>

namespace korvane {

// The origin the camera allows for cross-origin requests.
struct CCAPICORSOrigin {
    std::string origin;

    static CCAPICORSOrigin decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPICORSOrigin&) const = default;
};

} // namespace korvane
