/*
 * Converts the temperature state to and from JSON through a one-row field table.
 */
#include "KorvaneCCAPI/models/CCAPITemperature.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

// Required: there is no absent state to check for after a decode.
constexpr auto temperatureFields =
    CCAPIFieldTable<CCAPITemperature>("CCAPITemperature").required("status", &CCAPITemperature::status);

} // namespace

CCAPITemperature CCAPITemperature::decodeJSON(const JSONValue& json) {
    return temperatureFields.decode(json);
}

OrderedJSON CCAPITemperature::encodeJSON() const {
    return temperatureFields.encode(*this);
}

} // namespace korvane
