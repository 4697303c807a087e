#include "KorvaneCCAPI/models/CCAPIWiFiConnectionAction.h"

namespace korvane {

using RecordCoding::required;

CCAPIWiFiConnectionAction CCAPIWiFiConnectionAction::decodeJSON(const JSONValue& json) {
    return {required<std::string>(RecordCoding::object(json, "CCAPIWiFiConnectionAction"), "action")};
}

OrderedJSON CCAPIWiFiConnectionAction::encodeJSON() const {
    return CCAPIObjectWriter().put("action", action).take();
}

} // namespace korvane
