#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"
#include "KorvaneCCAPI/models/CCAPIGPSInfo.h"

#include <string>
#include <utility>

namespace korvane {

// A GPS change body carrying the flat form under "value".
struct CCAPIModifyContentGPSRequest {
    std::string action;
    CCAPIGPSInfo value;

    explicit CCAPIModifyContentGPSRequest(CCAPIGPSInfo info)
        : action("gps")
        , value(std::move(info)) {}
    CCAPIModifyContentGPSRequest(std::string action, CCAPIGPSInfo info)
        : action(std::move(action))
        , value(std::move(info)) {}

    static CCAPIModifyContentGPSRequest decodeJSON(const JSONValue& json);
    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIModifyContentGPSRequest&) const = default;
};

} // namespace korvane
