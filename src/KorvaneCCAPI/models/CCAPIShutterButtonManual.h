#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <string>

namespace korvane {

// The body of a held shutter button (half_press, full_press, release). Only ever sent.
struct CCAPIShutterButtonManual {
    std::string action;
    bool af = false;

    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIShutterButtonManual&) const = default;
};

} // namespace korvane
