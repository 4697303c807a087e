#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <string>

namespace korvane {

// The camera clock: "EEE, dd MMM yyyy HH:mm:ss Z" text and whether daylight saving is on.
struct CCAPIDateTime {
    std::string datetime;
    bool dst = false;

    static CCAPIDateTime decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIDateTime&) const = default;
};

} // namespace korvane
