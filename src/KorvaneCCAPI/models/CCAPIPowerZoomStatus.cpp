#include "KorvaneCCAPI/models/CCAPIPowerZoomStatus.h"

namespace korvane {

using RecordCoding::required;
using Text = std::string;

CCAPIPowerZoomStatus CCAPIPowerZoomStatus::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIPowerZoomStatus");
    return {required<bool>(m, "status"),   required<Text>(m, "sw"),    required<bool>(m, "moving"),
            required<Text>(m, "location"), required<bool>(m, "equip"), required<bool>(m, "battery"),
            required<bool>(m, "lock"),     required<bool>(m, "limit"), required<Text>(m, "temperature")};
}

OrderedJSON CCAPIPowerZoomStatus::encodeJSON() const {
    return CCAPIObjectWriter()
        .put("status", status)
        .put("sw", sw)
        .put("moving", moving)
        .put("location", location)
        .put("equip", equip)
        .put("battery", battery)
        .put("lock", lock)
        .put("limit", limit)
        .put("temperature", temperature)
        .take();
}

} // namespace korvane
