#pragma once

#include "KorvaneCCAPI/models/CCAPILiveViewUnit.h"

#include <string_view>
#include <vector>

namespace korvane {

// The live-view units of a whole answer already in memory, in stream order, each made by its
// type byte. Bytes outside units and damaged units are skipped as a stream skips them; a unit
// the buffer ends inside is dropped.
std::vector<CCAPILiveViewUnit> splitCCAPILiveViewUnits(std::string_view buffer);

} // namespace korvane
