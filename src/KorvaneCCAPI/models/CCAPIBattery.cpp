#include "KorvaneCCAPI/models/CCAPIBattery.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

constexpr auto batteryFields = CCAPIFieldTable<CCAPIBattery>("CCAPIBattery")
                                   .required("name", &CCAPIBattery::name)
                                   .required("kind", &CCAPIBattery::kind)
                                   .required("level", &CCAPIBattery::level)
                                   .required("quality", &CCAPIBattery::quality);

} // namespace

CCAPIBattery CCAPIBattery::decodeJSON(const JSONValue& json) {
    return batteryFields.decode(json);
}

OrderedJSON CCAPIBattery::encodeJSON() const {
    return batteryFields.encode(*this);
}

} // namespace korvane
