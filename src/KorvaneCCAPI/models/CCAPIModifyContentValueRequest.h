#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <string>

namespace korvane {

// The body of a change of a file that carries one text (rotate, protect, archive, rating,
// xmp_description).
struct CCAPIModifyContentValueRequest {
    std::string action;
    std::string value;

    static CCAPIModifyContentValueRequest decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIModifyContentValueRequest&) const = default;
};

} // namespace korvane
