#include "KorvaneCCAPI/models/CCAPIPowerZoomStatus.h"

#include "KorvaneCCAPI/models/CCAPIFieldTable.h"

namespace korvane {

namespace {

constexpr auto powerZoomStatusFields = CCAPIFieldTable<CCAPIPowerZoomStatus>("CCAPIPowerZoomStatus")
                                           .required("status", &CCAPIPowerZoomStatus::status)
                                           .required("sw", &CCAPIPowerZoomStatus::sw)
                                           .required("moving", &CCAPIPowerZoomStatus::moving)
                                           .required("location", &CCAPIPowerZoomStatus::location)
                                           .required("equip", &CCAPIPowerZoomStatus::equip)
                                           .required("battery", &CCAPIPowerZoomStatus::battery)
                                           .required("lock", &CCAPIPowerZoomStatus::lock)
                                           .required("limit", &CCAPIPowerZoomStatus::limit)
                                           .required("temperature", &CCAPIPowerZoomStatus::temperature);

} // namespace

CCAPIPowerZoomStatus CCAPIPowerZoomStatus::decodeJSON(const JSONValue& json) {
    return powerZoomStatusFields.decode(json);
}

OrderedJSON CCAPIPowerZoomStatus::encodeJSON() const {
    return powerZoomStatusFields.encode(*this);
}

} // namespace korvane
