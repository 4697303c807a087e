#include "KorvaneCCAPI/models/CCAPIAFAreaInformation.h"

namespace korvane {

using RecordCoding::optional;

CCAPIAFAreaInformation CCAPIAFAreaInformation::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIAFAreaInformation");
    CCAPIAFAreaInformation info;
    // Read in the order that decides which failure is reported first.
    info.auto_ = optional<CCAPIAFAreaGroup>(m, "auto");
    info.zone = optional<CCAPIAFAreaGroup>(m, "zone");
    info.visible = optional<CCAPIVisibleRegion>(m, "visible");
    info.largeZone = optional<CCAPIAFAreaGroup>(m, "large_zone");
    return info;
}

} // namespace korvane
