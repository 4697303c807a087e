#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

namespace korvane {

// The answer of a write whose body carries nothing the client needs: any object, nothing else.
struct CCAPIEmptyResponse {
    static CCAPIEmptyResponse decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
};

} // namespace korvane
