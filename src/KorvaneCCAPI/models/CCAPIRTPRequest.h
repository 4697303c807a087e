#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <optional>
#include <string>

namespace korvane {

// The body that starts or stops the live-view RTP stream. Only ever sent.
struct CCAPIRTPRequest {
    std::string action;
    std::optional<std::string> ipaddress;

    OrderedJSON encodeJSON() const;
    bool operator==(const CCAPIRTPRequest&) const = default;
};

} // namespace korvane
