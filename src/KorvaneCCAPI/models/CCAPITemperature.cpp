#include "KorvaneCCAPI/models/CCAPITemperature.h"

namespace korvane {

using RecordCoding::required;
using Text = std::string;

CCAPITemperature CCAPITemperature::decodeJSON(const JSONValue& json) {
    return {required<Text>(RecordCoding::object(json, "CCAPITemperature"), "status")};
}

OrderedJSON CCAPITemperature::encodeJSON() const {
    return CCAPIObjectWriter().put("status", status).take();
}

} // namespace korvane
