/*
 * Reads and writes an integer range through one field table, with all three members required.
 */
#include "KorvaneCCAPI/models/CCAPIIntRange.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

// Only presence and kind count here; the three values are not compared with each other, so min 10
// with max 0 decodes.
constexpr auto intRangeFields = CCAPIFieldTable<CCAPIIntRange>("CCAPIIntRange")
                                    .required("min", &CCAPIIntRange::min)
                                    .required("max", &CCAPIIntRange::max)
                                    .required("step", &CCAPIIntRange::step);

} // namespace

CCAPIIntRange CCAPIIntRange::decodeJSON(const JSONValue& json) {
    return intRangeFields.decode(json);
}

OrderedJSON CCAPIIntRange::encodeJSON() const {
    return intRangeFields.encode(*this);
}

} // namespace korvane
