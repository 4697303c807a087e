#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <string>

namespace korvane {

// The card to format, by its storage name.
struct CCAPICardFormat {
    std::string name;

    static CCAPICardFormat decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPICardFormat&) const = default;
};

} // namespace korvane
