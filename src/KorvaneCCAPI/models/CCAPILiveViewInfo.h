#pragma once

#include "KorvaneCCAPI/models/CCAPIAFFrame.h"
#include "KorvaneCCAPI/models/CCAPICoding.h"

#include <optional>
#include <vector>

namespace korvane {

// The AF frames of the scrolling live view; one bad frame fails the whole answer.
struct CCAPILiveViewInfo {
    std::optional<std::vector<CCAPIAFFrame>> afframe;

    static CCAPILiveViewInfo decodeJSON(const JSONValue& json);
    bool operator==(const CCAPILiveViewInfo&) const = default;
};

} // namespace korvane
