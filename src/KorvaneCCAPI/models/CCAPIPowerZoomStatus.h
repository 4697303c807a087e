#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <string>

namespace korvane {

// The state of an attached power-zoom adapter.
struct CCAPIPowerZoomStatus {
    bool status = false;
    std::string sw;
    bool moving = false;
    std::string location;
    bool equip = false;
    bool battery = false;
    bool lock = false;
    bool limit = false;
    std::string temperature;

    static CCAPIPowerZoomStatus decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIPowerZoomStatus&) const = default;
};

} // namespace korvane
