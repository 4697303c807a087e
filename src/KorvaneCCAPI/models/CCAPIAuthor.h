#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <string>

namespace korvane {

// The author name registered in the camera.
struct CCAPIAuthor {
    std::string author;

    static CCAPIAuthor decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIAuthor&) const = default;
};

} // namespace korvane
