#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <optional>
#include <string>

namespace korvane {

// The state of the live-view RTP stream.
struct CCAPIRTPStatus {
    std::optional<std::string> status;
    std::optional<std::string> ipaddress;

    static CCAPIRTPStatus decodeJSON(const JSONValue& json);
    bool operator==(const CCAPIRTPStatus&) const = default;
};

} // namespace korvane
