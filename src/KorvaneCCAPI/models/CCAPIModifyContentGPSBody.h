#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"
#include "KorvaneCCAPI/models/CCAPIGPS.h"

#include <string>
#include <utility>

namespace korvane {

// The body of a file's GPS change: {"action": "gps", "gps": {…}}. Only ever sent.
struct CCAPIModifyContentGPSBody {
    std::string action;
    CCAPIGPS gps;

    explicit CCAPIModifyContentGPSBody(CCAPIGPS position)
        : action("gps")
        , gps(std::move(position)) {}

    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIModifyContentGPSBody&) const = default;
};

} // namespace korvane
