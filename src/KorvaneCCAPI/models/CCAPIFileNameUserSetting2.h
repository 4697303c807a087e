#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <string>

namespace korvane {

// The second user setting of still-image file names.
struct CCAPIFileNameUserSetting2 {
    std::string usersetting2;

    static CCAPIFileNameUserSetting2 decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIFileNameUserSetting2&) const = default;
};

} // namespace korvane
