#include "KorvaneCCAPI/models/CCAPINetworkConnectionAction.h"

namespace korvane {

using RecordCoding::required;

CCAPINetworkConnectionAction CCAPINetworkConnectionAction::decodeJSON(const JSONValue& json) {
    return {required<std::string>(RecordCoding::object(json, "CCAPINetworkConnectionAction"), "action")};
}

OrderedJSON CCAPINetworkConnectionAction::encodeJSON() const {
    return CCAPIObjectWriter().put("action", action).take();
}

} // namespace korvane
