#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <string>

namespace korvane {

// A control command's body: {"action": …}. Only ever sent.
struct CCAPIActionRequest {
    std::string action;

    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIActionRequest&) const = default;
};

} // namespace korvane
