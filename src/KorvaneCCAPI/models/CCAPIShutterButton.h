#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

namespace korvane {

// The body of a one-step shot: {"af": …}. Only ever sent.
struct CCAPIShutterButton {
    bool af = false;

    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIShutterButton&) const = default;
};

} // namespace korvane
