#pragma once

#include "KorvaneCCAPI/models/CCAPICoding.h"
#include "KorvaneCCAPI/models/CCAPIOpticalAFFrame.h"
#include "KorvaneCCAPI/models/CCAPIVisibleRegion.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace korvane {

// The AF frames keyed by the camera's own identifiers.
struct CCAPIAFFrameInformation {
    std::optional<std::int64_t> afframenum;
    std::optional<std::map<std::string, CCAPIOpticalAFFrame>> afframe;
    std::optional<CCAPIVisibleRegion> visible;

    static CCAPIAFFrameInformation decodeJSON(const JSONValue& json);
    bool operator==(const CCAPIAFFrameInformation&) const = default;
};

} // namespace korvane
