#include "KorvaneCCAPI/models/CCAPIModifyContentValueRequest.h"

namespace korvane {

using RecordCoding::required;

CCAPIModifyContentValueRequest CCAPIModifyContentValueRequest::decodeJSON(const JSONValue& json) {
    const auto& m = RecordCoding::object(json, "CCAPIModifyContentValueRequest");
    return {required<std::string>(m, "action"), required<std::string>(m, "value")};
}

OrderedJSON CCAPIModifyContentValueRequest::encodeJSON() const {
    return CCAPIObjectWriter().put("action", action).put("value", value).take();
}

} // namespace korvane
