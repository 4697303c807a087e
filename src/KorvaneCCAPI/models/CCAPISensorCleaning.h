#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

namespace korvane {

// The body of a sensor cleaning; whether the camera switches off after it.
struct CCAPISensorCleaning {
    bool autopoweroff = false;

    static CCAPISensorCleaning decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPISensorCleaning&) const = default;
};

} // namespace korvane
