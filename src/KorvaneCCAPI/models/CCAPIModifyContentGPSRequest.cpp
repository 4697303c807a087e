#include "KorvaneCCAPI/models/CCAPIModifyContentGPSRequest.h"

namespace korvane {

using RecordCoding::required;

CCAPIModifyContentGPSRequest CCAPIModifyContentGPSRequest::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIModifyContentGPSRequest");
    return {required<std::string>(m, "action"), required<CCAPIGPSInfo>(m, "value")};
}

OrderedJSON CCAPIModifyContentGPSRequest::encodeJSON() const {
    return CCAPIObjectWriter().put("action", action).put("value", value).take();
}

} // namespace korvane
