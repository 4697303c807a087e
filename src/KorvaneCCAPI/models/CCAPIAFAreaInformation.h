#pragma once

#include "KorvaneCCAPI/models/CCAPIAFAreaGroup.h"
#include "KorvaneCCAPI/models/CCAPICoding.h"
#include "KorvaneCCAPI/models/CCAPIVisibleRegion.h"

#include <optional>

namespace korvane {

// The optical viewfinder's AF areas by kind of area selection. Only ever read.
struct CCAPIAFAreaInformation {
    std::optional<CCAPIAFAreaGroup> auto_;
    std::optional<CCAPIAFAreaGroup> largeZone;
    std::optional<CCAPIAFAreaGroup> zone;
    std::optional<CCAPIVisibleRegion> visible;

    static CCAPIAFAreaInformation decodeJSON(const JSONValue& json);
    bool operator==(const CCAPIAFAreaInformation&) const = default;
};

} // namespace korvane
