/*
 * Feeds the whole buffer once to a CCAPIBinaryUnitParser local to the call and builds a live-view
 * unit from each result, moving the payload along.
 */
#include "KorvaneCCAPI/streams/CCAPILiveViewUnits.h"

#include "KorvaneCCAPI/streams/CCAPIBinaryUnitParser.h"

namespace korvane {

std::vector<CCAPILiveViewUnit> splitCCAPILiveViewUnits(std::string_view buffer) {
    CCAPIBinaryUnitParser parser;
    std::vector<CCAPILiveViewUnit> units;
    for (auto& unit : parser.feed(buffer)) {
        units.push_back(CCAPILiveViewUnit::fromStreamUnit(unit.type, std::move(unit.payload)));
    }
    return units;
}

} // namespace korvane
