#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <string>

namespace korvane {

// The camera's registered nickname.
struct CCAPINickname {
    std::string nickname;

    static CCAPINickname decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPINickname&) const = default;
};

} // namespace korvane
