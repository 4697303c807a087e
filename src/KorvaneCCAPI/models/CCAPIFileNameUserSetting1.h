#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <string>

namespace korvane {

// The first user setting of still-image file names.
struct CCAPIFileNameUserSetting1 {
    std::string usersetting1;

    static CCAPIFileNameUserSetting1 decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIFileNameUserSetting1&) const = default;
};

} // namespace korvane
